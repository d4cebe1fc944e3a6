// Preloaded into the standalone program: a name lookup of one host that hangs, as one does with a
// resolver that receives queries and answers none, and then gives up as the C library's resolver
// does after its timeouts. Every other lookup goes to the system's resolver.
//
// Environment: SELVANE_HUNG_LOOKUP_HOST, the host; SELVANE_HUNG_LOOKUP_SECONDS, how long (10);
// SELVANE_HUNG_LOOKUP_MARK, a file made when the lookup starts.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    const char* hungHost = std::getenv ("SELVANE_HUNG_LOOKUP_HOST");

    if (node != nullptr && hungHost != nullptr && std::strcmp (node, hungHost) == 0)
    {
        if (const char* mark = std::getenv ("SELVANE_HUNG_LOOKUP_MARK"))
            if (auto* file = std::fopen (mark, "w"))
                std::fclose (file);

        const char* seconds = std::getenv ("SELVANE_HUNG_LOOKUP_SECONDS");
        sleep (seconds != nullptr ? static_cast<unsigned> (std::atoi (seconds)) : 10u);
        return EAI_AGAIN;
    }

    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto systemLookup = reinterpret_cast<Lookup> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return systemLookup != nullptr ? systemLookup (node, service, hints, result) : EAI_SYSTEM;
}

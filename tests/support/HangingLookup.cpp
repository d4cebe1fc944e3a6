#include "HangingLookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace
{
std::mutex lookupLock;
std::condition_variable lookupReleased;
bool held = false;
int waitingLookups = 0;
} // namespace

void HangingLookup::hold()
{
    const std::lock_guard<std::mutex> lock (lookupLock);
    held = true;
}

void HangingLookup::release()
{
    {
        const std::lock_guard<std::mutex> lock (lookupLock);
        held = false;
    }

    lookupReleased.notify_all();
}

int HangingLookup::waiting()
{
    const std::lock_guard<std::mutex> lock (lookupLock);
    return waitingLookups;
}

// Exported from the test program (see tests/CMakeLists.txt), so libcurl's resolver thread calls
// this one rather than the C library's.
extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node != nullptr && std::strcmp (node, HangingLookup::hostName) == 0)
    {
        std::unique_lock<std::mutex> lock (lookupLock);
        ++waitingLookups;
        // Like a resolver's own timeout, a bound far past any test's, so that no fault in the code
        // under test can hang the run.
        lookupReleased.wait_for (lock, std::chrono::seconds (20), [] { return ! held; });
        --waitingLookups;
        return EAI_AGAIN;
    }

    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto systemLookup = reinterpret_cast<Lookup> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return systemLookup != nullptr ? systemLookup (node, service, hints, result) : EAI_SYSTEM;
}

#pragma once

/** A name lookup that hangs, as one does with a resolver that receives queries and answers none.
    The test program defines getaddrinfo itself: a lookup of hostName waits while the lookup is
    held (20 s at most) and then fails; every other name goes to the system's resolver. */
namespace HangingLookup
{
inline constexpr const char* hostName = "lookup-hangs.test";

/** From now on, lookups of hostName wait until release. */
void hold();

/** Lets every waiting lookup of hostName fail, and later ones fail at once. */
void release();

/** Lookups of hostName waiting now. */
int waiting();

/** Holds on construction and releases on destruction, so a failed assertion never leaves a
    lookup hanging for the rest of the run. */
struct ScopedHold
{
    ScopedHold() { hold(); }
    ~ScopedHold() { release(); }
};
} // namespace HangingLookup

#pragma once

#include <functional>

#include <juce_events/juce_events.h>

namespace juce::detail
{
// One step of JUCE's own Linux message loop (juce_Messaging_linux.cpp), declared here as JUCE's
// plug-in client declares it. MessageManager::runDispatchLoopUntil does the same, but it exists
// only with JUCE_MODAL_LOOPS_PERMITTED, which the shipped code keeps off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

/** Delivers the messages posted to the message thread for about the given time. Call it on the
    message thread, which is the test main's thread. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    do
    {
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** Runs the message loop until condition holds, for at most timeoutMs; returns condition. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 15000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (10);

    return condition();
}

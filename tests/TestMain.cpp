#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TemporaryHome.h"
#include "ui/DesktopActions.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Every test process gets a fresh, empty home of its own, so no test reads or writes the
    // user's real files.
    const testing_helpers::TemporaryHome home ("selvane-tests-home");

    if (! home.isValid())
        return 1;

    // The unit tests run headless by design. Without DISPLAY, JUCE would try ":0.0", and an X server
    // that happens to run there (an end-to-end test's, say) would be joined and, when it goes
    // away, take this process with it. A display that cannot exist keeps every run headless.
    setenv ("DISPLAY", ":65535", 1);

    int result = 0;

    {
        // Processors, parameters and editors expect JUCE's message manager to exist.
        const juce::ScopedJuceInitialiser_GUI juce;

        // No test may launch a browser, and a menu window needs a display: both calls go nowhere
        // unless a test installs its own recorder.
        const ScopedDesktopActions desktopStaysUntouched;
        result = RUN_ALL_TESTS();
    }

    return result;
}

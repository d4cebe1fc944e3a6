#pragma once

#include <cstdlib>
#include <string>

#include <juce_core/juce_core.h>

namespace testing_helpers
{
/** While it lives, $HOME and $XDG_CONFIG_HOME point at a fresh, empty folder of its own, which is
    deleted afterwards. JUCE derives per-user files such as the settings file from them, so nothing
    run meanwhile reads or writes the user's real files. The folder's name starts with prefix and is
    made by mkdtemp, as several such processes may run at once. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (juce::String (prefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (mkdtemp (pattern.data()) == nullptr)
            return;

        folder = juce::File (pattern);
        setenv ("HOME", pattern.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (isValid())
            folder.deleteRecursively();
    }

    bool isValid() const { return folder != juce::File(); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
} // namespace testing_helpers

#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include "ui/SettingsFile.h"

/** Starts and ends every test without a settings file. The file lies in the test process's own
    temporary home folder (see TestMain.cpp), never in the user's. */
class FreshSettingsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const juce::String home (std::getenv ("HOME"));
        ASSERT_TRUE (home.contains ("selvane-tests-home")) << "tests must never use the real home folder";
        ASSERT_TRUE (settingsFile.isAChildOf (juce::File (home)));
        removeSettingsFolder();
    }

    void TearDown() override { removeSettingsFolder(); }

    void removeSettingsFolder() const
    {
        const auto folder = settingsFile.getParentDirectory();

        if (folder.isDirectory())
            folder.deleteRecursively();
        else
            folder.deleteFile();
    }

    static juce::String readSetting (const char* key, const juce::String& fallback = {})
    {
        juce::String value;
        readSettingsFile ([&] (const juce::PropertiesFile& file) { value = file.getValue (key, fallback); });
        return value;
    }

    const juce::File settingsFile = getSettingsFileOptions().getDefaultFile();
};

/*
 * Checks the settings file two threads read and write. It covers where the file lives and its XML
 * properties format, the defaults when it is missing or unparsable, how stored text converts back
 * to booleans and numbers, and that writing an unchanged value leaves the file alone. It also
 * checks that concurrent writers of different keys keep each other's values and a foreign key, and
 * that a save which cannot happen is dropped without a trace. Each test starts from the fixture's
 * fresh settingsFile and goes through writeSettingsFile, readSetting and readUpdateSettings, with
 * direct file reads only to inspect the result.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FreshSettingsFile.h"

namespace
{
// Passed to readUpdateSettings as the download page to fall back on; the tests only compare it
// back.
const juce::String defaultPage { "https://example.org/default" };

using SettingsFileTest = FreshSettingsFileTest;
} // namespace

TEST_F (SettingsFileTest, LivesInTheMakersFolderOfTheHomeAsAnXmlPropertiesDocument)
{
    // juce::File resolves "~" to the home folder, so the file must sit in a maker's folder
    // directly under it.
    EXPECT_EQ (settingsFile, juce::File ("~").getChildFile ("Vorn Audio").getChildFile ("Selvane.settings"));

    // One value of each kind: a boolean, a 64-bit integer and a text.
    writeSettingsFile ({ { SettingsKeys::updateAutoCheck, false },
                         { SettingsKeys::updateLastCheck, juce::int64 { 1712345678901 } },
                         { SettingsKeys::chosenSkin, "red" } });

    const auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    juce::StringPairArray stored;

    // Collects each VALUE child's name and val attributes. The three written keys must be the only
    // ones, with false stored as "0" and the integer as its plain digits.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

    EXPECT_EQ (stored.size(), 3);
    EXPECT_EQ (stored["updateAutoCheck"], "0");
    EXPECT_EQ (stored["updateLastCheck"], "1712345678901");
    EXPECT_EQ (stored["chosenSkin"], "red");

    // Key names compare case-sensitively.
    EXPECT_EQ (readSetting ("chosenskin", "none"), "none");
}

TEST_F (SettingsFileTest, WithoutAFileEveryKeyHasItsDefaultAndReadingCreatesNothing)
{
    const auto settings = readUpdateSettings (defaultPage);

    EXPECT_TRUE (settings.autoCheck);
    EXPECT_EQ (settings.lastCheckMs, 0);
    EXPECT_TRUE (settings.latestVersion.isEmpty());
    EXPECT_EQ (settings.downloadUrl, defaultPage);
    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin, "green"), "green");
    // Not even the folder exists after reading, so reading alone creates nothing on disk.
    EXPECT_FALSE (settingsFile.getParentDirectory().exists());
}

TEST_F (SettingsFileTest, StoredTextsConvertBackWithJuceRules)
{
    struct Case
    {
        const char* autoCheckText;
        const char* lastCheckText;
        bool autoCheck;
        juce::int64 lastCheckMs;
    };

    // Booleans follow the leading integer: "0" and "00" are false, "1" and "7" are true, and
    // "yes", which has no digits, is false. Numbers take their leading digits after spaces, so "
    // 42 minutes" gives 42, while text without digits, or empty text, gives 0.
    const Case cases[] {
        { "0", "1712345678901", false, 1712345678901 },
        { "1", "not a number", true, 0 },
        { "00", "", false, 0 },
        { "yes", " 42 minutes", false, 42 },
        { "7", "-5", true, -5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.autoCheckText) + " / " + c.lastCheckText);
        writeSettingsFile ({ { SettingsKeys::updateAutoCheck, c.autoCheckText },
                             { SettingsKeys::updateLastCheck, c.lastCheckText },
                             { SettingsKeys::updateLatestVersion, "1.2.0" },
                             { SettingsKeys::updateUrl, "https://example.org/page" } });

        const auto settings = readUpdateSettings (defaultPage);
        EXPECT_EQ (settings.autoCheck, c.autoCheck);
        EXPECT_EQ (settings.lastCheckMs, c.lastCheckMs);
        EXPECT_EQ (settings.latestVersion, "1.2.0");
        EXPECT_EQ (settings.downloadUrl, "https://example.org/page");
    }
}

TEST_F (SettingsFileTest, SettingAKeyToTheTextItHoldsDoesNotRewriteTheFile)
{
    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });
    // An old modification time set by hand; any rewrite would replace it with the current time.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile.setLastModificationTime (longAgo));

    // Writing the same text again must leave that time alone, while the different text below must
    // change it.
    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });
    EXPECT_EQ (settingsFile.getLastModificationTime(), longAgo);

    writeSettingsFile ({ { SettingsKeys::chosenSkin, "blue" } });
    EXPECT_NE (settingsFile.getLastModificationTime(), longAgo);
    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), "blue");
}

TEST_F (SettingsFileTest, ConcurrentWritersNeverLoseEachOthersKeys)
{
    // A key of some other version of the program must survive too.
    writeSettingsFile ({ { "someFutureKey", "kept" } });

    // 100 writes per thread, so the last value each thread leaves ends in 99.
    constexpr int writesPerThread = 100;

    // Only its own thread writes a key, so reading it back right after a write must give exactly
    // what was written: anything else means another writer saved a stale copy over it.
    const auto writeRepeatedly = [] (const char* key, std::atomic<int>& lostWrites)
    {
        for (int i = 0; i < writesPerThread; ++i)
        {
            const auto text = juce::String (key) + juce::String (i);
            writeSettingsFile ({ { key, text } });

            // Read straight back by the same thread that wrote it, so a mismatch can only come
            // from the other writer.
            if (readSetting (key) != text)
                ++lostWrites;
        }
    };

    std::atomic<int> lostByUpdateThread { 0 }, lostByMessageThread { 0 };
    std::thread updateThread (writeRepeatedly, SettingsKeys::updateLatestVersion, std::ref (lostByUpdateThread));
    std::thread messageThread (writeRepeatedly, SettingsKeys::chosenSkin, std::ref (lostByMessageThread));
    updateThread.join();
    messageThread.join();

    EXPECT_EQ (lostByUpdateThread.load(), 0);
    EXPECT_EQ (lostByMessageThread.load(), 0);
    // Each final value is its key's last write, the key's text followed by 99, and the foreign key
    // still holds "kept".
    EXPECT_EQ (readSetting (SettingsKeys::updateLatestVersion), "updateLatestVersion" + juce::String (writesPerThread - 1));
    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), "chosenSkin" + juce::String (writesPerThread - 1));
    EXPECT_EQ (readSetting ("someFutureKey"), "kept");
}

TEST_F (SettingsFileTest, AFailedSaveIsIgnoredAndLeavesWhatIsThere)
{
    // A plain file where the folder should be: the folder cannot be made, even by root.
    const auto folder = settingsFile.getParentDirectory();
    // Text written at the path where the folder belongs, so creating the folder fails.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });

    // The failed write leaves nothing to read, so the default comes back, and the blocking file
    // keeps its text.
    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin, "green"), "green");
    EXPECT_TRUE (folder.existsAsFile());
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
}

TEST_F (SettingsFileTest, AnUnparsableFileReadsAsDefaultsAndTheNextWriteReplacesIt)
{
    ASSERT_TRUE (settingsFile.create());
    // The root element is never closed, so the text is not well-formed XML.
    ASSERT_TRUE (settingsFile.replaceWithText ("<PROPERTIES><VALUE name=\"updateAutoCheck\" val=\"0\"/>"));

    const auto settings = readUpdateSettings (defaultPage);
    // The file held updateAutoCheck 0, yet the default true comes back: nothing is taken from a
    // file that fails to parse.
    EXPECT_TRUE (settings.autoCheck);
    EXPECT_EQ (settings.downloadUrl, defaultPage);

    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });

    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), "red");
    // The write built the file anew, so the broken file's updateAutoCheck 0 is still absent, and
    // the result now parses.
    EXPECT_TRUE (readUpdateSettings (defaultPage).autoCheck);
    EXPECT_NE (juce::parseXML (settingsFile), nullptr);
}

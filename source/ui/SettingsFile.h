#pragma once

#include <functional>

#include <juce_data_structures/juce_data_structures.h>

/** Key names of the per-user settings file. They never change once shipped: files written by
    earlier versions use them. */
namespace SettingsKeys
{
inline constexpr const char* updateAutoCheck = "updateAutoCheck";
inline constexpr const char* updateLastCheck = "updateLastCheck";
inline constexpr const char* updateLatestVersion = "updateLatestVersion";
inline constexpr const char* updateUrl = "updateUrl";
inline constexpr const char* chosenSkin = "chosenSkin";
} // namespace SettingsKeys

/** The options of the per-user settings file that every plug-in instance and the standalone
    program share. Every reader and writer builds its own short-lived file object from them. */
juce::PropertiesFile::Options getSettingsFileOptions();

/** Opens the settings file, lets read take what it needs, and closes it again. A missing or
    unparsable file reads as one without keys. Runs one at a time with every other read and write
    of the settings file in this process, so it never sees a file that is being replaced. */
void readSettingsFile (const std::function<void (const juce::PropertiesFile&)>& read);

/** Opens the settings file, sets each of the values (stored as text: a bool as "1" or "0", a
    number as its decimal digits), saves once if any text changed, and closes the file.

    Every write loads the whole file and saves the whole file, so two overlapping writes could drop
    each other's keys: all reads and writes of the process are therefore serialised. A failed save
    (for instance a read-only folder) is ignored; the file keeps its old content. */
void writeSettingsFile (const juce::NamedValueSet& values);

/** What the update checker keeps in the settings file, with the values of missing keys. */
struct UpdateSettings
{
    bool autoCheck = true;
    juce::int64 lastCheckMs = 0;
    juce::String latestVersion;
    juce::String downloadUrl;
};

/** Reads the update checker's keys. "updateLastCheck" is the text's leading integer, 0 when it
    has none; "updateAutoCheck" is on unless its leading integer is 0. */
UpdateSettings readUpdateSettings (const juce::String& defaultDownloadUrl);

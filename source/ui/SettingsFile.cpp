/*
 * Reads and writes one per-user XML settings file through short-lived PropertiesFile objects. Each
 * object is opened, used and dropped while a single process-wide lock is held. readUpdateSettings
 * goes through readSettingsFile and supplies defaults for missing keys. writeSettingsFile sets all
 * the given values, then saves once.
 */
#include "SettingsFile.h"

namespace
{
/** Held around every open-read or open-set-save sequence of the process. */
juce::CriticalSection& getSettingsFileLock()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe.
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

juce::PropertiesFile::Options getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Selvane";
    options.folderName = "Vorn Audio";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    // Keys compare case-sensitively, so they must match SettingsKeys exactly.
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // With no process lock, only getSettingsFileLock orders access, and only within this process.
    options.processLock = nullptr;
    return options;
}

void readSettingsFile (const std::function<void (const juce::PropertiesFile&)>& read)
{
    const juce::ScopedLock lock (getSettingsFileLock());
    const juce::PropertiesFile file (getSettingsFileOptions());
    // read sees the file only while the lock is held; it copies out what it needs, as
    // readUpdateSettings does through its reference capture.
    read (file);
}

void writeSettingsFile (const juce::NamedValueSet& values)
{
    const juce::ScopedLock lock (getSettingsFileLock());
    juce::PropertiesFile file (getSettingsFileOptions());

    for (const auto& value : values)
        file.setValue (value.name.toString(), value.value);

    // Saved at once rather than after the options' delay; a failure leaves the old file in place.
    file.saveIfNeeded();
}

UpdateSettings readUpdateSettings (const juce::String& defaultDownloadUrl)
{
    UpdateSettings settings;

    readSettingsFile ([&] (const juce::PropertiesFile& file)
                      {
                          settings.autoCheck = file.getBoolValue (SettingsKeys::updateAutoCheck, true);
                          // A missing key reads as empty text, which gives 0.
                          settings.lastCheckMs = file.getValue (SettingsKeys::updateLastCheck).getLargeIntValue();
                          settings.latestVersion = file.getValue (SettingsKeys::updateLatestVersion);
                          // The caller's default applies only when the key is absent.
                          settings.downloadUrl = file.getValue (SettingsKeys::updateUrl, defaultDownloadUrl);
                      });

    return settings;
}

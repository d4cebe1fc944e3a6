/*
 * Builds the brand plate's popup menu from the update checker's state at the moment of the call,
 * and flips and stores the automatic-check setting. A menu built earlier does not follow later
 * changes to the status, latest version or switch. toggleAutomaticUpdateCheck changes the atomic
 * flag first and then writes the new value to the settings file.
 */
#include "HeaderMenu.h"

#include "SettingsFile.h"

namespace
{
void addItem (juce::PopupMenu& menu, HeaderMenuItem item, const juce::String& text, bool ticked = false)
{
    // Item IDs are the enum values, so a menu result casts straight back to HeaderMenuItem; every
    // item is enabled.
    menu.addItem (static_cast<int> (item), text, true, ticked);
}
} // namespace

juce::PopupMenu createHeaderMenu (const UpdateChecker& checker)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    juce::PopupMenu menu;
    menu.addSectionHeader ("SELVANE " + juce::String (selvane::versionString));
    addItem (menu, HeaderMenuItem::about, "About Selvane" + ellipsis);

    // Only one of getUpdate and checkForUpdates appears in any one menu.
    if (checker.getStatus() == UpdateStatus::updateAvailable)
        addItem (menu, HeaderMenuItem::getUpdate, "Get version " + checker.getLatestVersion() + " (free update)");
    else
        addItem (menu, HeaderMenuItem::checkForUpdates, "Check for updates");

    addItem (menu, HeaderMenuItem::toggleAutoCheck, "Check for updates automatically", checker.autoCheck.load());
    menu.addSeparator();
    addItem (menu, HeaderMenuItem::supportOnKofi, "Support Vorn Audio on Ko-fi" + ellipsis);
    addItem (menu, HeaderMenuItem::visitWebsite, "Visit " + juce::String (selvane::websiteHost));
    return menu;
}

bool toggleAutomaticUpdateCheck (UpdateChecker& checker)
{
    auto wasOn = checker.autoCheck.load();

    // On failure compare_exchange_weak reloads wasOn, so a flip made meanwhile elsewhere is seen
    // and the loop inverts the latest value; the weak form may also fail spuriously, hence the
    // loop.
    while (! checker.autoCheck.compare_exchange_weak (wasOn, ! wasOn))
    {
    }

    // The stored value is exactly the one this call set, ! wasOn.
    writeSettingsFile ({ { SettingsKeys::updateAutoCheck, ! wasOn } });
    return ! wasOn;
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "UpdateChecker.h"

/** The item IDs of the header menu that the brand plate opens. A dismissed menu reports 0. */
enum class HeaderMenuItem : int
{
    about = 1,
    checkForUpdates = 2,
    toggleAutoCheck = 3,
    getUpdate = 4,
    supportOnKofi = 5,
    visitWebsite = 6
};

/** The header menu's items for the checker's status and automatic-check switch at this moment:
    the about panel, the update check (or the update, when one is available), the switch with its
    tick, and the maker's donation and product pages. */
juce::PopupMenu createHeaderMenu (const UpdateChecker& checker);

/** Flips the checker's automatic daily check and stores the new setting at once; starts and
    cancels nothing. Returns the new setting. A settings file that cannot be written is ignored:
    the checker keeps the new setting while it lives. */
bool toggleAutomaticUpdateCheck (UpdateChecker& checker);

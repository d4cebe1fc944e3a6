#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** Opens a link in the default browser. A browser that cannot be launched is ignored. */
void openUrl (const juce::String& urlText);

/** Shows menu with options without waiting and later calls onResult with the chosen item ID, 0
    when the menu was dismissed. */
void showPopupMenu (juce::PopupMenu menu,
                    const juce::PopupMenu::Options& options,
                    std::function<void (int)> onResult);

/** While one lives, openUrl and showPopupMenu hand their arguments to it instead of the desktop,
    so tests never launch a browser and need no display for a menu window. An empty function
    swallows the call. Nests: each restores the one it replaced. Message thread only. */
class ScopedDesktopActions
{
public:
    using UrlOpener = std::function<void (const juce::String& urlText)>;
    using MenuShower = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)>;

    explicit ScopedDesktopActions (UrlOpener urlOpener = {}, MenuShower menuShower = {});
    ~ScopedDesktopActions();

    const UrlOpener openUrl;
    const MenuShower showMenu;

private:
    ScopedDesktopActions* const previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedDesktopActions)
};

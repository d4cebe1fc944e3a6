/*
 * Routes link opening and popup menus either to the desktop or to the innermost live
 * ScopedDesktopActions. The scopes form a stack in replacement, linked through previous: each
 * constructor pushes itself and each destructor pops back.
 */
#include "DesktopActions.h"

namespace
{
ScopedDesktopActions* replacement = nullptr;
} // namespace

void openUrl (const juce::String& urlText)
{
    if (replacement != nullptr)
    {
        // With a replacement present the call returns here even when its function is empty, so the
        // desktop never sees it.
        if (replacement->openUrl)
            replacement->openUrl (urlText);

        return;
    }

    juce::URL (urlText).launchInDefaultBrowser();
}

void showPopupMenu (juce::PopupMenu menu,
                    const juce::PopupMenu::Options& options,
                    std::function<void (int)> onResult)
{
    if (replacement != nullptr)
    {
        if (replacement->showMenu)
            replacement->showMenu (menu, options, std::move (onResult));

        return;
    }

    menu.showMenuAsync (options, juce::ModalCallbackFunction::create (std::move (onResult)));
}

ScopedDesktopActions::ScopedDesktopActions (UrlOpener urlOpener, MenuShower menuShower)
    : openUrl (std::move (urlOpener)),
      showMenu (std::move (menuShower)),
      previous (replacement)
{
    replacement = this;
}

ScopedDesktopActions::~ScopedDesktopActions()
{
    // Scopes must end in reverse order of creation; otherwise replacement would be left pointing
    // at a destroyed object.
    jassert (replacement == this);
    replacement = previous;
}

#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessagePump.h"

namespace testing_helpers
{
/** One entry of a menu as the menu window drew it. */
struct ShownMenuItem
{
    bool isHeader = false;
    int itemId = 0;
    juce::String text;
    bool isTicked = false;
    bool isEnabled = false;
};

/** A look-and-feel that lets components open their real popup menus in a test, where there is no
    display: it puts each menu window inside menuHost instead of on the desktop, and records what
    the window draws. Set it on the component that opens the menu; a menu drawn in another
    look-and-feel never shows up here. While it lives, JUCE sees one display of 2000 x 2000, which
    the menu needs to place itself. */
class ShownMenuRecorder : public juce::LookAndFeel_V4
{
public:
    ShownMenuRecorder()
    {
        juce::Displays::Display display {};
        display.totalArea = display.userArea = { 0, 0, 2000, 2000 };
        display.isMain = true;
        display.scale = 1.0;
        display.dpi = 96.0;
        getDisplayList().add (display);
        menuHost.setBounds (display.totalArea);
    }

    ~ShownMenuRecorder() override
    {
        choose (0);
        getDisplayList().removeLast();
    }

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &menuHost; }

    void drawPopupMenuItemWithOptions (juce::Graphics&,
                                       const juce::Rectangle<int>&,
                                       bool,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override
    {
        if (! item.isSeparator)
            drawn.push_back ({ false, item.itemID, item.text, item.isTicked, item.isEnabled });

        remember (options);
    }

    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&,
                                                const juce::Rectangle<int>&,
                                                const juce::String& text,
                                                const juce::PopupMenu::Options& options) override
    {
        drawn.push_back ({ true, 0, text, false, true });
        remember (options);
    }

    /** The open menu window, or null. */
    juce::Component* getOpenMenu() const
    {
        return menuHost.getNumChildComponents() > 0 ? menuHost.getChildComponent (0) : nullptr;
    }

    /** Paints the open menu and returns its entries from top to bottom (none when no menu is
        open); targetComponent and minimumWidth then hold its options. */
    std::vector<ShownMenuItem> readOpenMenu()
    {
        drawn.clear();

        if (auto* menu = getOpenMenu())
        {
            juce::Image image (juce::Image::ARGB, juce::jmax (1, menu->getWidth()), juce::jmax (1, menu->getHeight()), true);
            juce::Graphics g (image);
            menu->paintEntireComponent (g, false);
        }

        return drawn;
    }

    /** Closes the open menu as if the item with this ID had been picked (0: dismissed) and
        delivers the menu's callback. */
    void choose (int itemId)
    {
        if (auto* menu = getOpenMenu())
        {
            menu->exitModalState (itemId);
            pumpMessages (30);
        }
    }

    juce::Component menuHost;
    juce::Component* targetComponent = nullptr;
    int minimumWidth = -1;

private:
    void remember (const juce::PopupMenu::Options& options)
    {
        targetComponent = options.getTargetComponent();
        minimumWidth = options.getMinimumWidth();
    }

    static juce::Array<juce::Displays::Display>& getDisplayList()
    {
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    }

    std::vector<ShownMenuItem> drawn;
};
} // namespace testing_helpers

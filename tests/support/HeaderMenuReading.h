/*
 * Turns a popup menu into a flat list of plain values, so a test can check a whole menu with one
 * equality and read a readable diff when it fails. readMenu walks the menu's lines in order and
 * maps each to a MenuLine, checking for a separator before a header. The factory functions build
 * the expected side of such a comparison, and PrintTo is what gtest uses to print a MenuLine.
 */
#pragma once

#include <ostream>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

/** One line of a popup menu as the user sees it: an item, a section header or a separator. */
struct MenuLine
{
    enum class Kind
    {
        item,
        header,
        separator
    };

    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;

    /* Every factory sets enabled to true; to expect a disabled item, build the MenuLine with its
       fields directly. */
    static MenuLine item (int id, const juce::String& text, bool ticked = false) { return { Kind::item, id, text, true, ticked }; }
    static MenuLine header (const juce::String& text) { return { Kind::header, 0, text, true, false }; }
    static MenuLine separator() { return { Kind::separator, 0, {}, true, false }; }

    bool operator== (const MenuLine& other) const
    {
        /* All five fields count, so a tick or enabled state that differs fails the comparison, not
           just the text. */
        return kind == other.kind && id == other.id && text == other.text && enabled == other.enabled && ticked == other.ticked;
    }

    friend void PrintTo (const MenuLine& line, std::ostream* stream)
    {
        /* Indexed by the enum's underlying value, so these names must stay in the same order as
           Kind. */
        static const char* const kinds[] { "item", "header", "separator" };
        *stream << kinds[static_cast<int> (line.kind)] << " " << line.id << " \"" << line.text << "\""
                << (line.enabled ? "" : " disabled") << (line.ticked ? " ticked" : "");
    }
};

/** The menu's top-level lines, in order. */
inline std::vector<MenuLine> readMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto kind = item.isSeparator       ? MenuLine::Kind::separator
                          : item.isSectionHeader ? MenuLine::Kind::header
                                                 : MenuLine::Kind::item;
        lines.push_back ({ kind, item.itemID, item.text, item.isEnabled, item.isTicked });
    }

    return lines;
}

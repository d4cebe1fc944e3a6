#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's main text colour: labels, knob values, captions, status text, menus. */
inline const juce::Colour creamColour { 0xffead6abu };

/** The pale gold of titles and captions. */
inline const juce::Colour paleGoldColour { 0xffe8d09eu };

/** The gold of rims and outlines. */
inline const juce::Colour rimGoldColour { 0xffc9a666u };

/** The editor's one typeface. The face is "Georgia" where it is installed, otherwise a serif
    face that is (DejaVu Serif, then the system's default serif), so text never goes missing.
    kerningFactor is extra letter spacing as a proportion of the height. */
juce::Font serifFont (float height, bool bold, float kerningFactor);

/** Draws image fitted and centred inside area at the given opacity, then sets the opacity of g
    back to 1 (also when the image is null and nothing is drawn). */
void drawImageWithOpacity (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity);

/** Draws text in colour over a black shadow at alpha 0x80 offset by (+1, +2), with the font
    currently set on g. */
void drawEngravedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<int> area,
                       juce::Justification justification,
                       juce::Colour colour);

#pragma once

#include <functional>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/** One embedded image: its file name and how to draw it. */
struct ArtworkItem
{
    juce::String fileName;
    std::function<juce::Image()> draw;
};

/** The sixteen embedded images, in the order the build compiles them in. */
std::vector<ArtworkItem> makeArtworkSet();

#pragma once

#include <juce_core/juce_core.h>

/** What an update reply says, once read and checked. */
struct UpdateReply
{
    juce::String version; // empty: the reply names no usable version
    juce::String page;    // an accepted download page, or the default page
};

/** Reads a reply body as the update checker accepts it: a JSON object whose "version" is a string
    or a number and whose "url", when on the maker's host over HTTPS, is the download page. A body
    nested deeper than the reply can ever be is refused before JUCE's parser sees it. */
UpdateReply readUpdateReply (const juce::String& body);

/** True when no array or object in the text lies deeper than maxDepth and no closing bracket
    comes with nothing open. Strings are read as JUCE's JSON parser reads them (in either quote,
    with its escapes), so brackets inside them do not count. */
bool isNestedAtMost (const juce::String& text, int maxDepth);

/** True for a download page on the maker's host over HTTPS whose characters are all safe to
    hand to the desktop's opener. */
bool isAcceptedDownloadPage (const juce::String& page);

/** The page offered when no better one is known: the product's download section. */
juce::String getDefaultDownloadPage();

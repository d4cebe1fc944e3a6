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
    nested deeper than the reply can ever be, or that would overflow the parser's numbers, is
    refused before JUCE's parser sees it. */
UpdateReply readUpdateReply (const juce::String& body);

/** True when JUCE's JSON parser can read the text without harm: the text is well-formed UTF-8, no
    array or object lies deeper than maxDepth, no closing bracket comes with nothing open, and no
    number has more digits than the parser's integers hold (18 before a decimal point, 9 in an
    exponent, not counting its leading zeros). Strings are read as the parser reads them (in either
    quote, with its escapes), so brackets and digits inside them do not count. */
bool isSafeToParseAsJson (const juce::String& text, int maxDepth);

/** True for a download page on the maker's host over HTTPS whose characters are all safe to
    hand to the desktop's opener. */
bool isAcceptedDownloadPage (const juce::String& page);

/** The page offered when no better one is known: the product's download section. */
juce::String getDefaultDownloadPage();

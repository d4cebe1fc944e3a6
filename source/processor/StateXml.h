#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** Reads the XML of a saved state in the form `copyXmlToBinary` writes, as JUCE's
    `getXmlFromBinary` does (the magic number, a positive text length, only the bytes present
    parsed), but refuses text that JUCE's XML parser mishandles, so a damaged blob from a host is
    turned away instead of hurting the host:
    - more than 512 tags, or a document type declaration: the parser recurses once per nested
      element and expands declared entities without limit, so either could overflow the stack;
    - text that is not well-formed UTF-8, over which the parser reads past the end of its buffer;
    - an `&` that does not begin a complete character reference (`&amp;`, `&quot;`, `&apos;`,
      `&lt;`, `&gt;`, `&#` with up to 12 decimal digits or `&#x` with up to 8 hex digits, then
      `;`): where the text ends inside one, the parser reads past the end of its buffer;
    - anything but NULs behind the first NUL of the declared text, where the text ends;
    - a processing instruction anywhere but at the very start (the XML declaration): one followed
      by text inside an element sends the parser into an endless loop.
    Returns nullptr for anything it refuses or cannot parse. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

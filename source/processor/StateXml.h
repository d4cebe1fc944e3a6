#pragma once

#include <cstddef>
#include <memory>

#include <juce_core/juce_core.h>

/** The longest text of a saved state read, in bytes; ours are about 1.2 KB. JUCE's XML parser
    builds a node for every element and attribute and the state tree another for each (about
    100 bytes of memory for an attribute of 14 bytes of text), and it pools every attribute name
    in one sorted array for the whole process, at a cost growing with the square of the number of
    distinct names. So a text far longer than any state is refused before anything is built from
    it. The cost of restoring a crafted text of this length is in docs/benchmarks.md. */
constexpr size_t maxStateTextSize = 64 * 1024;

/** Reads the XML of a saved state in the form `copyXmlToBinary` writes, as JUCE's
    `getXmlFromBinary` does (the magic number, a positive text length, only the bytes present
    parsed), but refuses text that JUCE's XML parser mishandles, so a damaged blob from a host is
    turned away instead of hurting the host:
    - text longer than maxStateTextSize;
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

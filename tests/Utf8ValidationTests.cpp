/*
 * Checks isWellFormedUtf8 against a table of byte strings. Each entry gives the expected verdict
 * and a label printed on failure. The table covers valid forms up to four bytes and the limits
 * around the surrogates and U+10FFFF, along with each kind of malformed sequence.
 */
#include <string>

#include <gtest/gtest.h>

#include "processor/Utf8Validation.h"

TEST (Utf8Validation, acceptsWellFormedTextAndRefusesEveryBrokenSequence)
{
    const struct { std::string bytes; bool wellFormed; const char* what; } cases[] = {
        { "<PARAMS preset=\"3\"/>", true, "plain ASCII" },
        { "", true, "nothing" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true, "two, three and four bytes" },
        { "\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf", true, "either side of the surrogates, and U+10FFFF" },
        { std::string ("ok\0\xff", 4), true, "the text ends at the first zero byte" },
        { "\x80", false, "a lone continuation byte" },
        { "\xc3\xc3", false, "a lead byte followed by another lead byte" },
        { "abc\xe2\x82", false, "a sequence cut off by the end" },
        { std::string ("\xe2\x82\0", 3), false, "a sequence cut off by a zero byte" },
        { "\xc0\xaf", false, "an overlong two-byte form" },
        { "\xe0\x80\xaf", false, "an overlong three-byte form" },
        { "\xf0\x80\x80\xaf", false, "an overlong four-byte form" },
        { "\xed\xa0\x80", false, "a surrogate" },
        { "\xf4\x90\x80\x80", false, "above U+10FFFF" },
        { "\xff", false, "a byte that never occurs in UTF-8" },
    };

    // size() counts the bytes after an embedded zero. The explicit-length cases therefore show
    // that checking stops at the zero: a trailing 0xff is ignored, but a sequence the zero cuts
    // short still fails.
    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;

    // A length of 2 covers only the complete é, so the lead byte at index 2 is never examined.
    EXPECT_TRUE (isWellFormedUtf8 ("\xc3\xa9\xc3", 2)) << "only the bytes given are read";
}

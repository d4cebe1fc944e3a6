#pragma once

#include <cstddef>

/** True when the bytes up to the first zero byte, or up to numBytes, are well-formed UTF-8: every
    sequence complete, no overlong form, no surrogate and nothing above U+10FFFF.

    JUCE's XML parser trusts the lead byte of a sequence and steps over the string's end when the
    sequence is cut short, so text from outside (a host's state blob) is checked with this first. */
bool isWellFormedUtf8 (const char* text, std::size_t numBytes) noexcept;

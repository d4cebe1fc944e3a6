#include "Utf8Validation.h"

#include <cstdint>

bool isWellFormedUtf8 (const char* text, std::size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text);
    std::size_t i = 0;

    while (i < numBytes && bytes[i] != 0)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The length of the sequence, and the range its second byte must lie in: the narrower
        // ranges exclude overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
        int length = 0;
        std::uint8_t secondLow = 0x80, secondHigh = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
        else if (lead == 0xe0)                 { length = 3; secondLow = 0xa0; }
        else if (lead == 0xed)                 { length = 3; secondHigh = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; secondLow = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else if (lead == 0xf4)                 { length = 4; secondHigh = 0x8f; }
        else                                   return false;

        if (numBytes - i < (std::size_t) length)
            return false;

        if (bytes[i + 1] < secondLow || bytes[i + 1] > secondHigh)
            return false;

        for (int k = 2; k < length; ++k)
            if (bytes[i + (std::size_t) k] < 0x80 || bytes[i + (std::size_t) k] > 0xbf)
                return false;

        i += (std::size_t) length;
    }

    return true;
}

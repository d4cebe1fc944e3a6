#include "UpdateReply.h"

#include "ProductInfo.h"
#include "processor/Utf8Validation.h"

namespace
{
// The reply is one flat object; this leaves room and keeps the JSON parser, which recurses once
// per level with no limit of its own, far from the end of any thread's stack.
constexpr int maxReplyNesting = 32;

/** The reply's "version" as text: a JSON string as it is, a number as its digits. Anything else
    (an object, an array, a bool) is no version. */
juce::String getVersionText (const juce::var& reply)
{
    const auto version = reply.getProperty ("version", {});

    if (version.isString() || version.isInt() || version.isInt64() || version.isDouble())
        return version.toString();

    return {};
}

/** Reads the four hex digits after "\u" as the parser does; -1 where one is not a hex digit. */
int readCodeUnit (juce::String::CharPointerType& p)
{
    int unit = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

        if (digit < 0)
            return -1;

        unit = (unit << 4) | digit;
    }

    return unit;
}

/** Steps over the rest of a "\u" escape. False where the parser would stop with an error: a
    digit that is not hex, a lone low surrogate, a high one without its low partner. */
bool skipUnicodeEscape (juce::String::CharPointerType& p)
{
    const auto unit = readCodeUnit (p);

    if (unit < 0 || (unit >= 0xdc00 && unit <= 0xdfff))
        return false;

    if (unit < 0xd800 || unit > 0xdbff)
        return true;

    if (p.getAndAdvance() != '\\' || p.getAndAdvance() != 'u')
        return false;

    const auto low = readCodeUnit (p);
    return low >= 0xdc00 && low <= 0xdfff;
}
} // namespace

bool isSafeToParseAsJson (const juce::String& text, int maxDepth)
{
    // A malformed sequence is read two ways by the parser: whole, as its lead byte announces, where
    // it skips blanks, and only up to the first byte that does not continue it everywhere else.
    // Its reading of such text cannot be followed, so it is refused.
    if (! isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // The parser gathers a number's integer digits in an int64 and its exponent's in an int; more
    // digits than those hold overflow them. Leading zeros of an exponent are skipped.
    constexpr int maxIntegerDigits = 18;
    constexpr int maxExponentDigits = 9;

    enum class Digits { integer, fraction, exponent };

    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto isE = [] (juce::juce_wchar c) { return c == 'e' || c == 'E'; };

    int depth = 0;
    juce::juce_wchar quote = 0; // the quote of the string being read, 0 outside strings
    juce::juce_wchar previous = 0, beforePrevious = 0;
    bool inDigits = false;
    Digits digitsKind = Digits::integer;
    int digitCount = 0;

    for (auto p = text.getCharPointer();;)
    {
        auto c = p.getAndAdvance();

        if (c == 0)
            return true;

        if (quote != 0)
        {
            if (c == quote)
            {
                quote = 0;
                previous = c;
            }
            else if (c == '\\')
            {
                const auto escaped = p.getAndAdvance();

                if (escaped == 0)
                    return true;

                if (escaped == 'u' && ! skipUnicodeEscape (p))
                    return false;
            }

            continue;
        }

        if (c == '-' && ! isE (previous))
        {
            // A minus where a value starts (anywhere else but in an exponent the parser stops): the
            // parser skips blanks after it and takes the next character as the number's first
            // digit, whatever it is, a quote or a bracket included.
            do
                c = p.getAndAdvance();
            while (juce::CharacterFunctions::isWhitespace (c));

            // It would take the end of the text too, and read on past it.
            if (c == 0)
                return false;

            // A character that is no digit starts the number at its code less that of '0', which
            // takes up to seven digits: it counts as seven.
            inDigits = true;
            digitsKind = Digits::integer;
            digitCount = isDigit (c) ? 1 : 7;
            beforePrevious = '-';
            previous = c;
            continue;
        }

        if (isDigit (c))
        {
            if (! inDigits)
            {
                inDigits = true;
                const auto afterE = isE (previous) || ((previous == '+' || previous == '-') && isE (beforePrevious));
                digitsKind = previous == '.' ? Digits::fraction : (afterE ? Digits::exponent : Digits::integer);
                digitCount = 0;
            }

            if (digitsKind == Digits::integer ? ++digitCount > maxIntegerDigits
                                              : digitsKind == Digits::exponent && (digitCount > 0 || c != '0') && ++digitCount > maxExponentDigits)
                return false;
        }
        else
        {
            inDigits = false;

            if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                if (--depth < 0)
                    return false;
            }
        }

        beforePrevious = previous;
        previous = c;
    }
}

bool isAcceptedDownloadPage (const juce::String& page)
{
    // Only characters that a URL allows, less '$': on Linux the page is handed to the desktop's
    // opener through a shell, inside double quotes, where '$', '`', '"' and '\' would be expanded.
    static const juce::String urlCharacters { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "-._~:/?#[]@!&'()*+,;=%" };

    return page.startsWith ("https://" + juce::String (selvane::websiteHost) + "/")
        && page.containsOnly (urlCharacters);
}

juce::String getDefaultDownloadPage()
{
    return "https://" + juce::String (selvane::websiteHost) + "/selvane/#download";
}

UpdateReply readUpdateReply (const juce::String& body)
{
    // Parsed only when safe: the parser would run off the end of the stack on a deep body.
    const auto reply = isSafeToParseAsJson (body, maxReplyNesting) ? juce::JSON::parse (body) : juce::var();
    const auto page = reply.getProperty ("url", {}).toString();

    return { getVersionText (reply), isAcceptedDownloadPage (page) ? page : getDefaultDownloadPage() };
}

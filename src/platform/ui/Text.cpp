/*
 * Converts text between UTF-8 and UTF-16 and works out the height it is drawn at. Both converters
 * go through whole code points and put U+FFFD in place of what they cannot decode, so neither of
 * them fails on bad input.
 */
#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/ui/TouchScreen.h"

namespace engine {

// With a font size of 10, a scale of 1 and a least of 14 the result is 14. A size of zero or below
// is returned as it is, so hidden text is not raised to a readable height.
float Text::drawnPixels(float scale) const {
    const float pixels = fontSize * scale;
    return pixels > 0 ? std::max(pixels, leastTextPixels(object())) : pixels;  // 0: unseen
}

std::u16string utf8ToUtf16(std::string_view s) {
    // Malformed input becomes one U+FFFD per maximal ill-formed part (as Unicode recommends), so
    // a cut sequence never swallows the characters after it, and overlong forms and encoded
    // surrogates never reach the text.
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, and one of four bytes
    // gives two.
    out.reserve(s.size());
    auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot begin a sequence (0x80 to 0xC1, 0xF5 and up), which is
        // then replaced alone.
        std::size_t n = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        std::size_t k = 1;
        // k ends as the number of bytes accepted. E2 82 41 stops at k = 2, giving one U+FFFD, and
        // the loop goes on at 41, the letter A.
        for (; n > 0 && k < n && i + k < s.size(); ++k) {
            unsigned char cc = byte(i + k);
            if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (n == 0 || k < n) {
            out.push_back(u'\uFFFD');
            i += k;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    // Only a starting size, since one unit can need three bytes.
    out.reserve(s.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t u = s[i];
        // The bounds test must come before s[i + 1] is read. A high half at the very end falls
        // through to the replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}

}  // namespace engine

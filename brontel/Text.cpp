/*
 * Strict UTF-8 decoding and the text operations built on it. decodeOne is the one place that
 * judges byte sequences; isValidUtf8, decode and splitLines walk a text with it. Trimming and
 * shortSummary work on decoded code points and encode the result again, so an invalid byte inside
 * the kept part comes out as U+FFFD. charCount and prefixChars skip decoding and only look for
 * bytes that start a character. The functions share no state and can be called in any order.
 */
#include "brontel/Text.h"

namespace brontel::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`; returns its byte length, 0 when invalid.
std::size_t decodeOne(std::string_view s, std::size_t pos, char32_t& out) {
    // Reads s[pos] unchecked, so callers keep pos below the size.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // Smallest code point that needs this length. It rejects overlong forms: C0 80 would give 0,
    // which is below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
    // the view.
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 84 AA goes 0x2, 0x84, 0x212A.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates are not characters in UTF-8. `out` is written only after this check, so a failure
    // leaves it as the caller set it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return len;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Pred>
std::string trimWhere(std::string_view s, Pred pred) {
    // Works on code points because a trimmed character may take several bytes, as U+2028 does.
    // When everything matches, begin reaches end and the result is empty.
    const std::u32string chars = decode(s);
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && pred(chars[begin])) ++begin;
    while (end > begin && pred(chars[end - 1])) --end;
    return encode(std::u32string_view(chars).substr(begin, end - begin));
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t c = 0;
        const std::size_t len = decodeOne(bytes, pos, c);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is enough room.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        const std::size_t len = decodeOne(utf8, pos, c);
        if (len == 0) {
            out += kReplacement;
            // Moves on by one byte only, so a valid character after a broken sequence survives: E2
            // 84 41 gives two U+FFFD, then "A".
            ++pos;
        } else {
            out += c;
            pos += len;
        }
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::size_t charCount(std::string_view utf8) {
    std::size_t count = 0;
    for (char ch : utf8) {
        // Continuation bytes look like 10xxxxxx and every other byte starts a character, so in
        // valid text this counts code points.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string prefixChars(std::string_view utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
        if ((static_cast<unsigned char>(utf8[pos]) & 0xC0) != 0x80) {
            // Cuts just before the character after the last wanted one, so none is split: for
            // "aéb" and 2 it stops at byte 3 and returns "aé".
            if (seen == count) return std::string(utf8.substr(0, pos));
            ++seen;
        }
    }
    return std::string(utf8);
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrLineBreak(char32_t c) {
    if (isLineBreak(c) || c == 0x09 || c == 0x20) return true;
    // Unicode space separators.
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string trim(std::string_view utf8) { return trimWhere(utf8, isWhitespaceOrLineBreak); }

std::string trimLineBreaks(std::string_view utf8) { return trimWhere(utf8, isLineBreak); }

std::string lowerForMatch(std::string_view utf8) {
    static constexpr std::string_view kKelvin = "\xE2\x84\xAA";
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
        const char ch = utf8[pos];
        // Bytes of a multi-byte character are all 0x80 or above, so this test cannot hit the
        // middle of one.
        if (ch >= 'A' && ch <= 'Z') {
            out += static_cast<char>(ch - 'A' + 'a');
        } else if (utf8.substr(pos, kKelvin.size()) == kKelvin) {
            out += 'k';
            // Skips two of the sign's three bytes; the loop's ++pos takes the third. The result
            // may thus be shorter than the input, and byte offsets do not carry over.
            pos += kKelvin.size() - 1;
        } else {
            out += ch;
        }
    }
    return out;
}

std::vector<std::string> splitLines(std::string_view utf8) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = 0;
        std::size_t len = decodeOne(utf8, pos, c);
        if (len == 0) {
            len = 1;
            // The replacement serves only the line break test; the original byte is what gets
            // appended, so invalid input is kept here.
            c = kReplacement;
        }
        // Each break character splits on its own, so "a\r\nb" gives "a", an empty piece and "b".
        if (isLineBreak(c)) {
            pieces.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before reuse.
            current.clear();
        } else {
            current.append(utf8.substr(pos, len));
        }
        pos += len;
    }
    // The rest is added even when empty: "a\n" gives two pieces and an empty text gives one.
    pieces.push_back(std::move(current));
    return pieces;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        // May equal the text's size after a trailing separator; find then reports npos and substr
        // yields the final empty piece.
        start = at + 1;
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string shortSummary(std::string_view utf8) {
    constexpr std::size_t kMaxWordChars = 24;
    const std::u32string chars = decode(utf8);
    std::size_t begin = 0;
    while (begin < chars.size() && isWhitespaceOrLineBreak(chars[begin])) ++begin;
    std::size_t end = begin;
    while (end < chars.size() && end - begin < kMaxWordChars && !isWhitespaceOrLineBreak(chars[end])) ++end;
    std::string out = encode(std::u32string_view(chars).substr(begin, end - begin));
    // The length is added whenever anything was left out, leading white space included, and counts
    // the whole text: "rm -rf x" becomes "rm…(8 chars)". A lone word of up to 24 characters is
    // returned without it.
    if (begin > 0 || end < chars.size()) {
        out += "\xE2\x80\xA6(" + std::to_string(chars.size()) + " chars)";
    }
    return out;
}

}  // namespace brontel::text

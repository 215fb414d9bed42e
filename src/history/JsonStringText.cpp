/*
 * Turns a QString into a JSON string and checks a stored JSON string against one, working directly
 * on the UTF-16 units and the bytes in a single pass. The writer copies or escapes ASCII, joins
 * surrogate pairs and encodes the rest as UTF-8. The reader goes the other way: it decodes one
 * escape or UTF-8 sequence at a time and matches each resulting unit against the text. The first
 * mismatch ends it with false, without looking at the bytes after it. Bytes it will not judge give
 * no value, which a caller must keep apart from false.
 */
#include "history/JsonStringText.h"

namespace velm {

namespace {

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendEscape(QByteArray& out, char16_t unit)
{
    const char escape[] = {'\\',
                           'u',
                           hexDigit((unit >> 12) & 0xf),
                           hexDigit((unit >> 8) & 0xf),
                           hexDigit((unit >> 4) & 0xf),
                           hexDigit(unit & 0xf)};
    out.append(escape, sizeof escape);
}

// The caller must have checked that four bytes can be read. Each digit shifts the earlier ones up
// by four bits: "00e9" goes 0, 0, 0xe, 0xe9. Both letter cases are accepted, though the writer
// above emits lower case.
std::optional<char16_t> hexUnit(const char* digits)
{
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = digits[i];
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (value < 0)
            return std::nullopt;
        unit = char16_t(unit << 4 | value);
    }
    return unit;
}

} // namespace

QByteArray JsonStringText::of(const QString& text)
{
    QByteArray out;
    // Exact for plain ASCII with its two quotes; escapes and multi-byte characters make the buffer
    // grow.
    out.reserve(text.size() + 2);
    out.append('"');
    const char16_t* unit = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u < 0x80) {
            switch (u) {
            case u'"': out.append("\\\"", 2); break;
            case u'\\': out.append("\\\\", 2); break;
            case u'\b': out.append("\\b", 2); break;
            case u'\f': out.append("\\f", 2); break;
            case u'\n': out.append("\\n", 2); break;
            case u'\r': out.append("\\r", 2); break;
            case u'\t': out.append("\\t", 2); break;
            default:
                if (u < 0x20)
                    appendEscape(out, u);
                else
                    out.append(char(u));
            }
            continue;
        }
        // A valid pair is joined before encoding: D83D DE00 becomes 0x1F600 and then the bytes F0
        // 9F 98 80. The test against the end comes first, so a high surrogate in last place counts
        // as a lone one.
        char32_t point = u;
        if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit))
            point = QChar::surrogateToUcs4(u, *unit++);
        else if (QChar::isSurrogate(u)) {
            // Not UTF-8 on its own: escaped, as Qt writes it.
            appendEscape(out, u);
            continue;
        }
        // The branches write the lead byte and any middle bytes; the last byte has the same form
        // for all lengths and follows them. 0xE9 gives C3 here and A9 below.
        if (point < 0x800) {
            out.append(char(0xc0 | point >> 6));
        } else if (point < 0x10000) {
            out.append(char(0xe0 | point >> 12));
            out.append(char(0x80 | ((point >> 6) & 0x3f)));
        } else {
            out.append(char(0xf0 | point >> 18));
            out.append(char(0x80 | ((point >> 12) & 0x3f)));
            out.append(char(0x80 | ((point >> 6) & 0x3f)));
        }
        out.append(char(0x80 | (point & 0x3f)));
    }
    out.append('"');
    return out;
}

std::optional<bool> JsonStringText::reads(const QByteArray& stored, const QString& text)
{
    const qsizetype size = stored.size();
    // The size test also rejects a single quote character, which would pass as both the first and
    // the last byte.
    if (size < 2 || stored.front() != '"' || stored.back() != '"')
        return std::nullopt;
    const char16_t* want = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype wanted = text.size();
    qsizetype at = 0;
    // Also false once the text is used up, so a stored string longer than the text is a mismatch
    // and nothing past its end is read.
    const auto next = [&](char16_t unit) { return at < wanted && want[at++] == unit; };
    const char* bytes = stored.constData();
    // Index of the closing quote, which no escape or sequence below may reach.
    const qsizetype last = size - 1;
    for (qsizetype i = 1; i < last;) {
        const auto c = uchar(bytes[i]);
        if (c == '\\') {
            // A backslash just before the last quote escapes it, so the string has no real end.
            if (i + 1 >= last)
                return std::nullopt;
            char16_t unit = 0;
            switch (bytes[i + 1]) {
            case '"': unit = u'"'; break;
            case '\\': unit = u'\\'; break;
            case '/': unit = u'/'; break;
            case 'b': unit = u'\b'; break;
            case 'f': unit = u'\f'; break;
            case 'n': unit = u'\n'; break;
            case 'r': unit = u'\r'; break;
            case 't': unit = u'\t'; break;
            case 'u': {
                if (i + 6 > last)
                    return std::nullopt;
                // Compared as one UTF-16 unit, so a surrogate pair written as two escapes matches
                // the text's two units in turn.
                const auto escaped = hexUnit(bytes + i + 2);
                if (!escaped)
                    return std::nullopt;
                if (!next(*escaped))
                    return false;
                i += 6;
                continue;
            }
            default: return std::nullopt;
            }
            if (!next(unit))
                return false;
            i += 2;
            continue;
        }
        if (c < 0x20 || c == '"')
            return std::nullopt;
        if (c < 0x80) {
            if (!next(c))
                return false;
            ++i;
            continue;
        }
        // Strict UTF-8 only: anything else is the parser's to judge.
        const int length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        // The length is 0 for a byte that cannot begin a sequence, such as a stray continuation
        // byte.
        if (!length || i + length > last)
            return std::nullopt;
        // The mask keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
        // C3 A9 starts as 3 and becomes 3 << 6 | 0x29, which is 0xE9.
        char32_t point = c & (0xff >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const auto follow = uchar(bytes[i + k]);
            if ((follow & 0xc0) != 0x80)
                return std::nullopt;
            point = point << 6 | (follow & 0x3f);
        }
        // Refuses values written longer than needed, values past the Unicode range and encoded
        // surrogates: E0 80 80 would decode to 0, and F4 90 80 80 to 0x110000.
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10ffff)) ||
            QChar::isSurrogate(point))
            return std::nullopt;
        if (QChar::requiresSurrogates(point)) {
            if (!next(QChar::highSurrogate(point)) || !next(QChar::lowSurrogate(point)))
                return false;
        } else if (!next(char16_t(point))) {
            return false;
        }
        i += length;
    }
    // Everything stored has matched; the text may still go on. Stored "ab" against the text abc
    // ends at 2 of 3 and gives false.
    return at == wanted;
}

} // namespace velm

/*
 * Converts between the text form "![[name|id|width]]" and a reference object. Parsing takes the
 * name first and then recognises the other parts by their shape, while writing puts them in a
 * fixed order. Replacement over a longer text finds the embeds by pattern and sends what lies
 * inside the brackets through the same parser.
 */
#include "velmomarkdown/ImageEmbedReference.h"

#include "velmomarkdown/Utf16Text.h"

#include "CompiledPattern.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace velmomarkdown {

namespace {

// Accepts just the 36-unit form with hyphens at 8, 13, 18 and 23 and hex digits elsewhere, so a
// UUID in braces is refused.
bool isUuidText(QStringView part)
{
    if (part.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// The C library's decimal syntax read in the C locale, so that a German or
// French process locale does not turn "1.5" into 1 or accept "1,5".
std::optional<double> parseWholeNumber(QStringView part)
{
    // strtod would skip leading whitespace by itself, so it is refused here.
    if (part.isEmpty() || utf16::isWhitespaceOrNewline(part[0].unicode())) {
        return std::nullopt;
    }
    for (const QChar c : part) {
        if (c.unicode() == 0 || c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = part.toLatin1();
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The number must use up the whole part: "300px" stops at "p" and gives no value.
    if (end != bytes.constData() + bytes.size()) {
        return std::nullopt;
    }
    return value;
}

// Whole widths go through an integer because the shortest form from to_chars may be an exponent,
// such as "1e+05" for 100000. The upper bound is exclusive since 2^63 does not fit in a long long.
QString widthText(double width)
{
    if (std::isfinite(width) && width == std::trunc(width) && width >= -9223372036854775808.0 &&
        width < 9223372036854775808.0) {
        return QString::number(static_cast<long long>(width));
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, width);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

const CompiledPattern& embedExpression()
{
    static const CompiledPattern pattern(u"!\\[\\[([^\\]\\r\\n]*)\\]\\]");
    return pattern;
}

} // namespace

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The parts after the name may come in either order: "cat.png|300" gives the name "cat.png" and
// the width 300. The first UUID and the first positive number win; other parts are dropped, so
// storageText() does not write them back.
std::optional<ImageEmbedReference> ImageEmbedReference::parse(QStringView inner)
{
    const QList<QStringView> parts = inner.split(u'|');
    const QStringView name = utf16::trimmed(parts.first());
    if (name.isEmpty()) {
        return std::nullopt;
    }
    ImageEmbedReference reference{name.toString(), std::nullopt, std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = utf16::trimmed(parts[i]);
        if (part.isEmpty()) {
            continue;
        }
        if (!reference.nodeID && isUuidText(part)) {
            reference.nodeID = QUuid::fromString(part);
            continue;
        }
        if (!reference.requestedWidth) {
            if (const std::optional<double> width = parseWholeNumber(part); width && *width > 0) {
                reference.requestedWidth = width;
            }
        }
    }
    return reference;
}

std::optional<ImageEmbedReference> ImageEmbedReference::parseToken(QStringView token)
{
    // Five units are the two delimiters alone, so the length passed to sliced() cannot be
    // negative. "![[]]" gets through here, but parse() then refuses its empty name.
    if (token.size() < 5 || !token.startsWith(u"![[") || !token.endsWith(u"]]")) {
        return std::nullopt;
    }
    return parse(token.sliced(3, token.size() - 5));
}

QString ImageEmbedReference::storageText() const
{
    QString text = QStringLiteral("![[") + name;
    if (nodeID) {
        text += u'|' + uuidText(*nodeID);
    }
    if (requestedWidth && *requestedWidth > 0) {
        text += u'|' + widthText(*requestedWidth);
    }
    return text + QStringLiteral("]]");
}

EmbeddedImageRequest ImageEmbedReference::request() const
{
    return {name, nodeID ? std::optional<QString>(uuidText(*nodeID)) : std::nullopt, requestedWidth};
}

// Embeds without a usable name stay as they are. The transform is called for the last embed first,
// which matters if it keeps state.
QString ImageEmbedReference::replacingEmbeds(QStringView text,
                                             const std::function<QString(const ImageEmbedReference&)>& transform)
{
    std::vector<PatternMatch> matches;
    // A match is at least five units long, so continuing from its end moves forward on every turn.
    for (auto match = embedExpression().firstMatch(text); match;
         match = embedExpression().firstMatch(text, match->range().end())) {
        matches.push_back(*match);
    }
    QString result = text.toString();
    // From the last to the first, so that the earlier ranges stay valid.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const TextRange inner = match->group(1);
        if (const auto reference = parse(text.sliced(inner.location, inner.length))) {
            result.replace(match->range().location, match->range().length, transform(*reference));
        }
    }
    return result;
}

} // namespace velmomarkdown

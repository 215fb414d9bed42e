/*
 * Gives each custom text property its raw attribute name and reads property values back with a
 * strict type check. The public readers differ only in the type they ask for and share one
 * template, so a missing property and a wrongly typed one both come back as an empty optional.
 * Whoever stores a value must therefore use exactly the type its reader expects.
 */
#include "ui/markdown/MarkdownFormatKeys.h"

namespace velm {

QString markdownPropertyName(MarkdownProperty property)
{
    // There is no default case, so compilers that check enum switches can report an enumerator
    // without a name. A number outside the enum falls through to a null string.
    switch (property) {
    // The names can't be derived by capitalising the enumerator: Id becomes ID here and in
    // ScrollableBlockSourceID.
    case MarkdownProperty::nodeLinkId: return QStringLiteral("NodeLinkID");
    case MarkdownProperty::taskCheckbox: return QStringLiteral("TaskCheckbox");
    case MarkdownProperty::taskCheckboxAccent: return QStringLiteral("TaskCheckboxAccent");
    case MarkdownProperty::mentionChip: return QStringLiteral("MentionChip");
    case MarkdownProperty::bulletListMarker: return QStringLiteral("BulletListMarker");
    case MarkdownProperty::thematicBreak: return QStringLiteral("ThematicBreak");
    case MarkdownProperty::blockquoteLevel: return QStringLiteral("BlockquoteLevel");
    case MarkdownProperty::latexRenderedImage: return QStringLiteral("LatexRenderedImage");
    case MarkdownProperty::latexIsBlock: return QStringLiteral("LatexIsBlock");
    case MarkdownProperty::latexImageBounds: return QStringLiteral("LatexImageBounds");
    case MarkdownProperty::latexBlockOffsetY: return QStringLiteral("LatexBlockOffsetY");
    case MarkdownProperty::scrollableBlockNaturalWidth: return QStringLiteral("ScrollableBlockNaturalWidth");
    case MarkdownProperty::scrollableBlockSourceId: return QStringLiteral("ScrollableBlockSourceID");
    case MarkdownProperty::scrollableBlockTotalHeight: return QStringLiteral("ScrollableBlockTotalHeight");
    case MarkdownProperty::scrollableBlockFullRange: return QStringLiteral("ScrollableBlockFullRange");
    case MarkdownProperty::spellingState: return QStringLiteral("SpellingState");
    case MarkdownProperty::strikethroughColor: return QStringLiteral("StrikethroughColor");
    }
    return {};
}

namespace MarkdownFormat {

namespace {

// The exact type only: QVariant would convert a string "1" to true or an int
// to a double, and a wrongly typed value must read as absent.
template <typename T> std::optional<T> typed(const QTextFormat& format, MarkdownProperty property)
{
    // An unset property yields an invalid QVariant, whose type matches no T, so absence needs no
    // check of its own.
    const QVariant value = format.property(int(property));
    if (value.metaType() != QMetaType::fromType<T>()) {
        return std::nullopt;
    }
    return value.value<T>();
}

} // namespace

// A stored false is a present value: testing the optional itself tells only that the property is
// set, not that it is true.
std::optional<bool> boolValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<bool>(format, property);
}
std::optional<int> intValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<int>(format, property);
}
// A value stored from an integer literal such as 4 reads as absent here; it has to be stored as
// 4.0.
std::optional<double> doubleValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<double>(format, property);
}
std::optional<QString> stringValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<QString>(format, property);
}
std::optional<QColor> colorValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<QColor>(format, property);
}
std::optional<QImage> imageValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<QImage>(format, property);
}
// A QRect does not pass for a QRectF.
std::optional<QRectF> rectValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<QRectF>(format, property);
}
// The pair is location and length, not start and end: units 10 up to 14 are stored as 10 and 4.
std::optional<std::pair<int, int>> rangeValue(const QTextFormat& format, MarkdownProperty property)
{
    return typed<std::pair<int, int>>(format, property);
}

} // namespace MarkdownFormat

} // namespace velm

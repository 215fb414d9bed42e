#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTextFormat>

#include <optional>
#include <utility>

namespace velm {

/// The custom text attributes of the Markdown styling as QTextFormat user
/// properties: the four token keys and the eleven decoration keys, plus the
/// two standard attributes QTextCharFormat has no property for.
enum class MarkdownProperty : int {
    nodeLinkId = QTextFormat::UserProperty + 0x4d00, // QString
    taskCheckbox,                                    // bool
    taskCheckboxAccent,                              // QColor
    mentionChip,                                     // QColor
    bulletListMarker,                                // bool
    thematicBreak,                                   // bool
    blockquoteLevel,                                 // int
    latexRenderedImage,                              // QImage
    latexIsBlock,                                    // bool
    latexImageBounds,                                // QRectF
    latexBlockOffsetY,                               // double
    scrollableBlockNaturalWidth,                     // double
    scrollableBlockSourceId,                         // int
    scrollableBlockTotalHeight,                      // double
    scrollableBlockFullRange,                        // std::pair<int, int>: location, length
    spellingState,                                   // int
    strikethroughColor,                              // QColor
};

inline constexpr int kMarkdownPropertyCount = 17;

/// The raw attribute name of a property, as embedders know it ("TaskCheckbox").
QString markdownPropertyName(MarkdownProperty property);

/// Readers that treat a value of any other type as absent.
namespace MarkdownFormat {
std::optional<bool> boolValue(const QTextFormat& format, MarkdownProperty property);
std::optional<int> intValue(const QTextFormat& format, MarkdownProperty property);
std::optional<double> doubleValue(const QTextFormat& format, MarkdownProperty property);
std::optional<QString> stringValue(const QTextFormat& format, MarkdownProperty property);
std::optional<QColor> colorValue(const QTextFormat& format, MarkdownProperty property);
std::optional<QImage> imageValue(const QTextFormat& format, MarkdownProperty property);
std::optional<QRectF> rectValue(const QTextFormat& format, MarkdownProperty property);
std::optional<std::pair<int, int>> rangeValue(const QTextFormat& format, MarkdownProperty property);
inline void set(QTextFormat& format, MarkdownProperty property, const QVariant& value)
{
    format.setProperty(int(property), value);
}
} // namespace MarkdownFormat

} // namespace velm

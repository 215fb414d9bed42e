/*
 * Measures and shortens the latest transcript line so that its newest words fit the card.
 * fitLatestLine tries the whole line, then searches for the longest tail that latestLineFits
 * accepts; that check lays out prefix and text with the fonts made here.
 */
#include "ui/meeting/list/MeetingLatestLine.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace velm::MeetingLatestLine {

// Kept for the life of the process, so results fitted earlier stay valid when the desktop font
// changes.
const QFont& lineFont()
{
    static const QFont font = [] {
        QFont made = QApplication::font();
        made.setPixelSize(13);
        made.setWeight(QFont::Normal);
        return made;
    }();
    return font;
}

const QFont& speakerFont()
{
    static const QFont font = [] {
        QFont made = lineFont();
        made.setWeight(QFont::Medium);
        return made;
    }();
    return font;
}

qreal lineHeight()
{
    const QFontMetricsF metrics(lineFont());
    // For example 12.1 + 3.3 + 0 gives 16.
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

QString speakerPrefix(const std::optional<QString>& speaker)
{
    if (!speaker || speaker->isEmpty())
        return {};
    return *speaker + QStringLiteral("  ");
}

bool latestLineFits(const QString& text, const std::optional<QString>& speaker, qreal width, qreal maximumHeight)
{
    const QString prefix = speakerPrefix(speaker);
    QTextLayout layout(prefix + text, lineFont());
    if (!prefix.isEmpty()) {
        QTextCharFormat format;
        format.setFont(speakerFont());
        layout.setFormats({QTextLayout::FormatRange{0, int(prefix.size()), format}});
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        // The width comes first: the line's height is known only once its text is laid out to it.
        line.setLineWidth(width);
        line.setPosition({0, height});
        height += line.height();
        // Already taller than allowed: the rest cannot bring it back.
        if (height > maximumHeight)
            break;
    }
    layout.endLayout();
    return maximumHeight >= std::ceil(height);
}

QString fitLatestLine(const QString& line, const std::optional<QString>& speaker, int lineCount, qreal width)
{
    if (width <= 0)
        return line;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The 1 extra is slack for rounding: two lines of 16 allow 33.
    const qreal maximumHeight = lineCount * lineHeight() + 1;
    if (latestLineFits(line, speaker, width, maximumHeight))
        return line;
    const auto suffix = [&words](qsizetype from) { return words.mid(from).join(QLatin1Char(' ')); };
    if (words.size() >= 2) {
        // Starts at 1 because the whole line has failed. The halving relies on a shorter tail
        // fitting wherever a longer one does. With 8 words and tails fitting from index 3, it
        // tries 4, 2 and 3 and keeps the last five words.
        qsizetype low = 1;
        qsizetype high = words.size();
        while (low < high) {
            const qsizetype mid = (low + high) / 2;
            if (latestLineFits(suffix(mid), speaker, width, maximumHeight))
                high = mid;
            else
                low = mid + 1;
        }
        // `low` equal to the size means that even the last word alone did not fit.
        if (low < words.size())
            return suffix(low);
    }
    return words.isEmpty() ? QString() : words.last();
}

} // namespace velm::MeetingLatestLine

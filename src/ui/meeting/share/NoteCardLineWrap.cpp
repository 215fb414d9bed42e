/*
 * Measures and breaks the card's texts with one 100-pixel reference font and converts between that
 * and the requested size by plain proportion. lines() looks in a shared cache first, then lets
 * QTextLayout find the breaks, trims each line and shortens the last one if text is left over. The
 * cache has no lock, so callers must stay on one thread.
 */
#include "ui/meeting/share/NoteCardLineWrap.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace velm::NoteCardLineWrap {

namespace {

QHash<QString, QStringList>& cache()
{
    // Touched only on the main thread, inside painting.
    static QHash<QString, QStringList> lines;
    return lines;
}

// Gives whole numbers a ".0", so 12 becomes "12.0" while 6.5 stays as it is.
QString decimal(qreal value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

QString trimmedHorizontally(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto horizontal = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (start < end && horizontal(text.at(start)))
        ++start;
    while (end > start && horizontal(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Removes a whole user-visible character, so an emoji or a letter with combining marks is never
// cut in half. Text of one grapheme, or none, gives an empty string.
QString withoutLastGrapheme(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    return previous <= 0 ? QString() : text.left(previous);
}

} // namespace

QFont font(QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(kReferenceSize));
    font.setWeight(weight);
    // Unhinted outlines scale linearly: a line measured here has the same
    // width when drawn at any size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

qreal width(const QString& text, qreal fontSize, QFont::Weight weight)
{
    return QFontMetricsF(font(weight)).horizontalAdvance(text) * fontSize / kReferenceSize;
}

qreal lineHeight(qreal fontSize, QFont::Weight weight)
{
    return QFontMetricsF(font(weight)).height() * fontSize / kReferenceSize;
}

qreal ascent(qreal fontSize, QFont::Weight weight)
{
    return QFontMetricsF(font(weight)).ascent() * fontSize / kReferenceSize;
}

QString cacheKey(const QString& text, int maxLines, qreal fontSize, qreal width)
{
    return decimal(fontSize) + QLatin1Char('|') + decimal(width) + QLatin1Char('|') + QString::number(maxLines) +
           QLatin1Char('|') + text;
}

QStringList lines(const QString& text, int maxLines, qreal fontSize, qreal width, QFont::Weight weight)
{
    QString key = cacheKey(text, maxLines, fontSize, width);
    // cacheKey() knows nothing of the weight, so other weights get a prefix; without it, bold and
    // regular text would share breaks that fit only one of them.
    if (weight != QFont::Normal)
        key.prepend(QString::number(int(weight)) + QLatin1Char('w'));
    if (const auto found = cache().constFind(key); found != cache().constEnd())
        return *found;

    const QFont reference = font(weight);
    // The lower bound avoids a division by zero. For 12 points in a width of 111, the layout is
    // 925 units wide.
    const qreal factor = kReferenceSize / std::max<qreal>(fontSize, 0.01);
    const qreal layoutWidth = width * factor;
    QTextLayout layout(text, reference);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> ranges;
    layout.beginLayout();
    // A limit of 0 lays out nothing and ends in the single empty line added below.
    while (ranges.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(layoutWidth);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    QStringList result;
    const QFontMetricsF metrics(reference);
    for (int i = 0; i < ranges.size(); ++i) {
        const auto [start, length] = ranges.at(i);
        QString line = text.mid(start, length);
        // Trim whitespace and newlines from both ends.
        qsizetype a = 0, b = line.size();
        while (a < b && isSpace(line.at(a)))
            ++a;
        while (b > a && isSpace(line.at(b - 1)))
            --b;
        line = line.mid(a, b - a);
        // Trailing whitespace does not count as left-over text, so it brings no ellipsis.
        const bool moreFollows =
            start + length < text.size() && !QStringView(text).mid(start + length).trimmed().isEmpty();
        if (i == maxLines - 1 && moreFollows) {
            const QString ellipsis(QChar(0x2026));
            // Each pass drops one grapheme, so the loop ends at the latest with the ellipsis
            // alone, which is accepted whatever its width. Trimming after each cut leaves no gap
            // before the ellipsis.
            for (;;) {
                if (line.isEmpty()) {
                    line = ellipsis;
                    break;
                }
                if (metrics.horizontalAdvance(line + ellipsis) <= layoutWidth) {
                    line += ellipsis;
                    break;
                }
                line = trimmedHorizontally(withoutLastGrapheme(line));
            }
        }
        result.append(line);
    }
    if (result.isEmpty())
        result.append(QString());

    // Checked before the insert, so the cache may hold 201 entries until the next new text empties
    // it.
    if (cache().size() > kCacheLimit)
        cache().clear();
    cache().insert(key, result);
    return result;
}

int cacheSize()
{
    return int(cache().size());
}

void clearCache()
{
    cache().clear();
}

} // namespace velm::NoteCardLineWrap

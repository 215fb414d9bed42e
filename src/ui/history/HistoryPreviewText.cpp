/*
 * Shortens a transcript to the part that fits in two lines. cut() looks in a shared cache first;
 * on a miss computeCut lays out a bounded prefix, finds where a third line would start and steps
 * back to a word boundary.
 */
#include "ui/history/HistoryPreviewText.h"

#include <QCache>
#include <QGuiApplication>
#include <QTextLayout>

#include <cmath>

namespace velm {

namespace {

// Each entry has the default cost of 1, so the limit counts entries, and the least recently used
// ones go first.
QCache<QString, QString>& previewCache()
{
    static QCache<QString, QString> cache(HistoryPreviewText::kCacheLimit);
    return cache;
}

bool isBreak(QChar c)
{
    return c.isSpace();
}

/// The index at which the third line starts, or -1 when two lines hold it all.
qsizetype thirdLineStart(const QString& text, qreal width, const QFont& font)
{
    // QTextLayout breaks lines only at the line separator.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype start = -1;
    for (int lineNumber = 0;; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(width, 1));
        if (lineNumber == 2) {
            start = line.textStart();
            break;
        }
    }
    layout.endLayout();
    return start;
}

QString computeCut(const QString& text, qreal width, const QFont& font)
{
    const bool bounded = text.size() > HistoryPreviewText::kPrefixLimit;
    const QString laidOut = bounded ? text.left(HistoryPreviewText::kPrefixLimit) : text;
    qsizetype cutAt = thirdLineStart(laidOut, width, font);
    if (cutAt < 0) {
        // Two lines held everything laid out. A whole text is returned unchanged, but a prefix
        // still needs the dots.
        if (!bounded)
            return text;
        cutAt = laidOut.size();
    }
    QString cut = text.left(qMax<qsizetype>(cutAt, 0));
    // Steps back to the last whitespace. For "alpha beta gamma" with the third line starting at
    // 11, the space at 10 gives "alpha beta...". Without any whitespace the cut stays inside the
    // word.
    for (qsizetype i = cut.size() - 1; i >= 0; --i) {
        if (isBreak(cut.at(i))) {
            cut.truncate(i);
            break;
        }
    }
    cut = cut.trimmed();
    if (cut.isEmpty())
        return laidOut;
    return cut + QStringLiteral("...");
}

} // namespace

QString HistoryPreviewText::cut(const QString& text, qreal width, const QFont& font)
{
    if (text.isEmpty())
        return text;
    // One character beyond the limit is part of the key, so a text of exactly 2000 characters,
    // which may need no dots, never shares an entry with a longer one.
    const QString key = QString::number(qint64(std::round(width))) + QChar(0x0001) + font.key() + QChar(0x0001) +
                        text.left(kPrefixLimit + 1);
    auto& cache = previewCache();
    if (const QString* cached = cache.object(key))
        return *cached;
    const QString preview = computeCut(text, width, font);
    cache.insert(key, new QString(preview));
    return preview;
}

QFont HistoryPreviewText::previewFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    return font;
}

int HistoryPreviewText::cachedEntryCount()
{
    return int(previewCache().count());
}

void HistoryPreviewText::clearCache()
{
    previewCache().clear();
}

} // namespace velm

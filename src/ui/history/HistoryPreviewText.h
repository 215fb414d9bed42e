#pragma once

#include <QFont>
#include <QString>

namespace velm {

/// The collapsed row's text: what fits in two lines at a column width, cut
/// before the last word that does not fit and ended with "...". Laid out
/// with QTextLayout; cached per rounded width and text. Main thread only.
class HistoryPreviewText {
public:
    static constexpr int kCacheLimit = 1000;
    /// Only this much of a long transcript is laid out: two lines never
    /// hold more, and a megabyte of text must not be measured per row.
    static constexpr qsizetype kPrefixLimit = 2000;

    static QString cut(const QString& text, qreal width, const QFont& font);
    /// The row's font: the application font at 13 points.
    static QFont previewFont();
    static int cachedEntryCount();
    static void clearCache();
};

} // namespace velm

#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

namespace velm {

/// Where a search query occurs in a transcript, matched loosely: case does
/// not matter, punctuation inside the text's words is ignored, a query word
/// may match part of a word, and a one-word query may match a word the
/// transcript split in two. The query is plain text, never a pattern.
class SearchHighlighter {
public:
    /// A range of the text in UTF-16 units (usable with QString::mid).
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };

    /// The matching ranges in the order they were found; they may repeat or
    /// overlap. Safe on any thread.
    static QList<Range> matchRanges(const QString& text, const QString& query);

    /// The marks of the matches as format ranges (a translucent blue
    /// background), cached per query and text. Empty for an empty query.
    /// Main thread only.
    static QList<QTextLayout::FormatRange> highlightFormats(const QString& text, const QString& query);

    static constexpr int kCacheLimit = 800;
    /// Entries of the highlight cache, for tests.
    static int cachedEntryCount();
    static void clearCache();
    static QColor highlightColor();
};

} // namespace velm

#pragma once

#include "velmomarkdown/TextRange.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace velm {

class MarkdownTextEdit;

/// Find in the editor: literal matches that ignore case and accents, shown
/// as marks of their own layer over the text (so clearing them leaves the
/// styled backgrounds of highlights and code alone and moves no text), the
/// current match in the stronger colour and brought into view. Keeps no
/// find state; every request paints from scratch. Main thread only.
class MarkdownFindController {
public:
    /// `reveal` scrolls a rectangle of the text edit's viewport into view;
    /// `readingPosition` scrolls it to the reading position when set.
    MarkdownFindController(MarkdownTextEdit& edit, std::function<void(const QRectF&)> reveal,
                           std::function<void(const QRectF&)> readingPosition);

    /// The non-overlapping matches of `query` in `text`, in order.
    static std::vector<velmomarkdown::TextRange> matches(const QString& text, const QString& query);

    /// Searches, paints and reveals the match at `requestedIndex` (clamped);
    /// returns the number of matches.
    int runQuery(const QString& query, int requestedIndex);
    /// Paints `ranges` and reveals the one at `currentIndex` when it exists.
    void showMatch(const std::vector<velmomarkdown::TextRange>& ranges, int currentIndex);
    void clear();
    /// Finds in this text edit from now on (the editor shows another).
    void setTextEdit(MarkdownTextEdit& edit) { m_edit = &edit; }

private:
    MarkdownTextEdit* m_edit;
    std::function<void(const QRectF&)> m_reveal;
    std::function<void(const QRectF&)> m_readingPosition;
};

} // namespace velm

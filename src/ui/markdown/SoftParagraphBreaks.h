#pragma once

#include <QString>

#include <vector>

class QTextDocument;

namespace velm {

/// Qt lays a paragraph out whole, in time that grows faster than its length:
/// a paragraph of megabytes stopped the GUI thread for a minute. A paragraph
/// longer than ContentBudget::kBlockUnits is therefore shown as several
/// blocks, each soft break standing in place of one of its spaces, so every
/// position of the shown document is the position of the same character of
/// the text. Each block after a soft break carries a mark; Qt keeps it on
/// the first part when a block is split and drops it with its separator
/// when blocks are joined, except that it erases an empty block whole: an
/// edit goes between `beforeEdit` and `afterEdit`, which set the marks of the
/// blocks it touched. `text` gives the text back with the spaces in place:
/// the paragraph is edited and saved as one. Thread of the document.
class SoftParagraphBreaks {
public:
    /// `text` as shown: spaces where long paragraphs break replaced by line
    /// feeds, their positions (ascending) in `breaks`.
    static QString shownText(const QString& text, std::vector<int>* breaks);
    /// Sets `text` into `document`, long paragraphs broken as above.
    static void setText(QTextDocument& document, const QString& text);
    /// The document's text, line feeds for its paragraph breaks and a space
    /// for each of its soft breaks.
    static QString text(const QTextDocument& document);
    /// `text` of `document` from `from` to `to`.
    static QString text(const QTextDocument& document, int from, int to);
    /// The positions of the soft breaks of `document`, ascending.
    static std::vector<int> breaksOf(const QTextDocument& document);

    /// The soft breaks a replacement of `removed` units at `from` by `added`
    /// units leaves around it.
    struct Edit {
        int from = 0;
        int added = 0;
        std::vector<int> breaks;
        bool active = false;
    };
    static Edit beforeEdit(const QTextDocument& document, int from, int removed, int added);
    static void afterEdit(QTextDocument& document, const Edit& edit);
};

} // namespace velm

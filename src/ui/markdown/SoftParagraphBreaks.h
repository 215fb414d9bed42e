#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class QTextDocument;

namespace velm {

/// Qt lays a paragraph out whole, in time that grows faster than its length:
/// a paragraph of megabytes stopped the GUI thread for a minute. A paragraph
/// longer than ContentBudget::kBlockUnits is therefore shown as several
/// blocks. A soft break stands in place of one of its spaces, so every
/// position of the shown document is the position of the same character of
/// the text. Where a block's second half holds no space, an empty break
/// (`kEmptyBreak`) goes between two characters (never inside a surrogate
/// pair or a grapheme cluster): the editor's text holds it as a character
/// of its own, and `withoutEmptyBreaks` drops it again wherever the text
/// leaves the editor (saving, copying, finding).
///
/// Each block after a break carries a mark; Qt keeps it on the first part
/// when a block is split and drops it with its separator when blocks are
/// joined, except that it erases an empty block whole: an edit goes between
/// `beforeEdit` and `afterEdit`, which set the marks of the blocks it
/// touched. `text` gives the text back with the spaces and empty breaks in
/// place: the paragraph is edited and saved as one. Thread of the document.
class SoftParagraphBreaks {
public:
    /// A break that stands for nothing. The editor's texts never hold one
    /// otherwise: their line breaks are normalised to line feeds.
    static constexpr QChar kEmptyBreak = QChar(QChar::ParagraphSeparator);

    /// `text` with an empty break wherever a long paragraph has no space to
    /// break at; the positions in `text` of the units each one went before,
    /// ascending, in `before` (when given). Text that holds such breaks
    /// already gets no more.
    static QString withEmptyBreaks(const QString& text, std::vector<int>* before = nullptr);
    /// `text` without its empty breaks.
    static QString withoutEmptyBreaks(QString text);

    /// `text` (empty breaks in place) as shown: spaces where long paragraphs
    /// break replaced by line feeds, their positions (ascending) in `breaks`.
    static QString shownText(const QString& text, std::vector<int>* breaks);
    /// Sets `text` (empty breaks in place) into `document`, long paragraphs
    /// broken as above.
    static void setText(QTextDocument& document, const QString& text);
    /// The document's text, line feeds for its paragraph breaks, a space for
    /// each of its soft breaks and `kEmptyBreak` for each empty one.
    static QString text(const QTextDocument& document);
    /// `text` of `document` from `from` to `to`.
    static QString text(const QTextDocument& document, int from, int to);
    /// The text from `from` to `to` as it leaves the editor: one paragraph
    /// wherever it is shown in several blocks.
    static QString plainText(const QTextDocument& document, int from, int to);
    /// The positions of the soft breaks of `document`, ascending.
    static std::vector<int> breaksOf(const QTextDocument& document);
    /// The positions of the empty breaks of `document`, ascending.
    static std::vector<int> emptyBreaksOf(const QTextDocument& document);

    /// The soft and empty breaks a replacement of `removed` units at `from`
    /// by `replacement` leaves around it (an empty break in the replacement
    /// stays one).
    struct Edit {
        int from = 0;
        int added = 0;
        std::vector<int> breaks;
        std::vector<int> emptyBreaks;
        bool active = false;
    };
    static Edit beforeEdit(const QTextDocument& document, int from, int removed, QStringView replacement);
    /// `replacement` as the edit inserts it: its own paragraphs longer than
    /// the budget broken at spaces as `setText` breaks them, those breaks
    /// added to `edit`. A paste of megabytes is then never one block.
    static QString shownReplacement(Edit& edit, const QString& replacement);
    static void afterEdit(QTextDocument& document, const Edit& edit);
};

} // namespace velm

#pragma once

#include "velmomarkdown/MarkdownStyler.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextDocument>

namespace velm {

/// Writes a restyle into the editor's document: each dirty range as the body
/// formats with the runs merged over them in order, cut to the dirty range;
/// spelling exclusions over their whole ranges. Only what differs from what
/// the document holds is written, so a paragraph that keeps its look is not
/// laid out again. One edit block per restyle, so the layout runs once. The
/// editor keeps its own undo history: the document's is switched off here
/// and restyles never enter one. Main thread only.
class MarkdownRunApplier {
public:
    explicit MarkdownRunApplier(QTextDocument* document);

    struct Body {
        QFont font;
        velmomarkdown::ParagraphGeometry paragraph;
        velmomarkdown::ThemeColor color;
        /// Each written paragraph gets the direction of its own text (its
        /// first strong character, as Qt would find it) instead of automatic.
        /// Only for text that is restyled after every change: Qt reads an
        /// automatic direction from the text of every paragraph it moves, and
        /// an edit moves all the paragraphs after it.
        bool fixesDirection = false;
    };

    void apply(const velmomarkdown::RestylePlan& plan, const Body& body,
               const velmomarkdown::MarkdownEditorTheme& theme, velmomarkdown::Appearance appearance);

    /// Paragraphs longer than this many UTF-16 units are laid out without
    /// shaping (QFont::PreferNoShaping) when all their text reads as well
    /// without (no Arabic, no combining marks, ...): Qt lays a paragraph out
    /// whole, on opening and after every key, and shaping takes half of
    /// that. Kerning and ligatures are dropped there, which a paragraph of
    /// some ten thousand words does not miss; a normal paragraph keeps them.
    static constexpr int kLongestShapedParagraphUnits = 64 * 1024;
    /// Whether a paragraph of `units` UTF-16 units (without its separator)
    /// is long enough to go without shaping.
    static bool skipsShaping(int units) { return units > kLongestShapedParagraphUnits; }
    /// `format` with the shaping its paragraph's length asks for.
    static void setShaping(QTextCharFormat& format, bool skips);

    /// Paragraphs (blocks) the last apply restyled, written to or not; what
    /// tests and the benchmark count.
    int lastTouchedBlocks() const { return m_lastTouchedBlocks; }

private:
    QPointer<QTextDocument> m_document;
    int m_lastTouchedBlocks = 0;
};

} // namespace velm

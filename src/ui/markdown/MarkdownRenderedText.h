#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QTextDocument;

namespace velm {

/// The text of a styled Markdown document as its reader sees it: syntax
/// hidden by the styler left out, list bullets and task boxes as the
/// characters they are drawn as, tables as their cells in reading order
/// (tab between cells, a line per row) and formulas as written. Built for
/// a window of the document around one position, at most `cap` characters
/// long, so that a huge note costs no more than a small one. Offsets of
/// this text and positions of the document map both ways. Main thread only.
class MarkdownRenderedText {
public:
    /// One stretch of the text and the part of the document it stands for:
    /// shown characters one for one, or a stand-in (a bullet, a table) for
    /// a stretch of source as a whole.
    struct Segment {
        int textStart = 0;
        int textLength = 0;
        int documentStart = 0;
        int documentLength = 0;
        bool literal = true;
    };
    /// A link as its reader sees it.
    struct Link {
        int textStart = 0;
        int textEnd = 0;
        int documentStart = 0;
        int documentEnd = 0;
        QString target;
    };
    /// A task box as its reader sees it: the box's character, then the
    /// task's text up to the end of its line (`textEnd`).
    struct Task {
        int textStart = 0;
        int textEnd = 0;
        int lineStart = 0;     ///< document position of the task's line
        int documentStart = 0; ///< of the box's source, "[ ]"
        bool checked = false;
    };

    /// A table as its reader sees it: rows of cells' text, the header row
    /// first, every row as long as the header.
    struct Table {
        int textStart = 0;
        int textEnd = 0;
        int documentStart = 0;
        int documentEnd = 0;
        std::vector<QStringList> rows;
    };

    static constexpr int kDefaultCap = 64 * 1024;

    MarkdownRenderedText() = default;
    /// The window of `document` around `position`.
    static MarkdownRenderedText build(const QTextDocument& document, int position, int cap = kDefaultCap);

    const QString& text() const { return m_text; }
    const std::vector<Link>& links() const { return m_links; }
    const std::vector<Task>& tasks() const { return m_tasks; }
    const std::vector<Table>& tables() const { return m_tables; }
    const std::vector<Segment>& segments() const { return m_segments; }
    /// The document positions the text covers: [documentStart, documentEnd].
    int documentStart() const { return m_documentStart; }
    int documentEnd() const { return m_documentEnd; }
    bool covers(int position) const { return position >= m_documentStart && position <= m_documentEnd; }

    /// The text offset a caret at document `position` shows at; hidden
    /// syntax maps to the shown text after it. Clamped to the window.
    int textOffset(int position) const;
    /// The document position of text `offset` (clamped).
    int documentPosition(int offset) const;

private:
    QString m_text;
    std::vector<Segment> m_segments;
    std::vector<Link> m_links;
    std::vector<Task> m_tasks;
    std::vector<Table> m_tables;
    int m_documentStart = 0;
    int m_documentEnd = 0;
};

} // namespace velm

#pragma once

#include <QList>
#include <QString>

namespace velm {

/// One line of the note card's miniature preview. Ticked and open tasks
/// look the same, so a task keeps no tick.
struct NoteCardLine {
    enum class Kind { heading, bullet, task, paragraph };
    Kind kind = Kind::paragraph;
    QString text;
    bool operator==(const NoteCardLine&) const = default;
};

/// The note card's preview lines from a note's Markdown: headings, bullet
/// and numbered items, tasks and paragraphs, at most 40 of them; code
/// fences and blank lines are left out, and a heading or paragraph that
/// only repeats the title (in any letter case) too. Each line shows its
/// text without inline Markdown (links as their names). Any thread.
namespace NoteCardPreview {

constexpr int kMaximumLines = 40;

QList<NoteCardLine> lines(const QString& markdown, const QString& title);

} // namespace NoteCardPreview

} // namespace velm

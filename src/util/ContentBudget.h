#pragma once

#include <QString>
#include <QStringList>

namespace velm {

/// The one rule for content that comes from outside (a file, a paste, a
/// meeting synced from another machine): every reader of it has a budget of
/// size and work. Past the budget the content is read on a worker, shown in
/// a bounded form that says what is left out, and stored byte for byte
/// unchanged; only what is shown is cut, never what is saved. Any thread.
struct ContentBudget {
    /// A title or name shown on one line.
    static constexpr qsizetype kLineUnits = 1024;
    /// One block of an editor's document: Qt lays a block out whole, so a
    /// longer paragraph is shown as several blocks.
    static constexpr qsizetype kBlockUnits = 4096;
    /// Items of a list that a view builds, or the GUI thread visits, one by one.
    static constexpr int kListItems = 2000;
    /// Files of one folder that are read; the folder is watched as one.
    static constexpr int kFolderFiles = 2000;
    /// Lines of one notice to the user.
    static constexpr int kNoticeLines = 20;

    /// `text` cut to at most `maxUnits` UTF-16 units, never inside a
    /// surrogate pair, with "…" in place of what is left out; unchanged when
    /// it fits.
    static QString boundedLine(const QString& text, qsizetype maxUnits = kLineUnits);
    /// The first `maxLines` of `lines` and, when more there are, one line
    /// made of `moreLine` with %1 replaced by how many are left out.
    static QStringList boundedLines(const QStringList& lines, int maxLines, const QString& moreLine);
};

} // namespace velm

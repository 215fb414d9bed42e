#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace velm {

/// Turns a language model's raw meeting notes into the stored notes: reasoning
/// blocks, code fences, placeholder lines, empty sections and repeated lines
/// go, the "# " title is split off and cleaned, and every task line takes the
/// one form "- [ ] @Owner action". Pure functions; any thread.
namespace MeetingSummaryCleanup {

/// Removes every <think>...</think> block, then lines saying only "think" or
/// "thought" at the very start.
QString removingThinkTags(const QString& output);
/// The first seven "-" or "*" items of the topics pass's answer.
QStringList parsedTopics(const QString& output);
/// The text inside one surrounding ``` fence, without a short language line;
/// unchanged when it holds another fence or has none around it.
QString stripCodeFence(const QString& output);
/// (title of a leading "# " line, possibly empty; the rest)
std::pair<QString, QString> splitTitle(const QString& output);
/// Drops generic parties ("Speaker 1", "the other team"), discussion
/// prefixes and everything after a comma; at most eight words.
QString normalizedTitle(const QString& title);
/// A checkbox line in the form "- [ ] @Owner action" when an owner is known,
/// else "- [ ] action"; other lines unchanged.
QString normalizedTask(const QString& line, const QStringList& participants);
/// Cleans the title line, drops placeholder lines and bare overview labels,
/// and normalises the task lines.
QString polishedNotes(const QString& body, const QStringList& participants);
/// Keeps the first copy of every line of twelve or more characters.
QString removingRepeatedLines(const QString& text);
/// Drops "## " headings with nothing under them; at most one blank line in a row.
QString removingEmptySections(const QString& text);

} // namespace MeetingSummaryCleanup

} // namespace velm

#pragma once

#include "agent/AgentRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// The question being answered: none without a question set or when the
/// index is outside it.
std::optional<ElicitationQuestion> currentQuestion(const std::optional<ElicitationData>& elicitation, int index);

/// The labels a reply of option numbers names, in order of first mention,
/// or none: a reply holding anything but digits, white space, "," and "."
/// is not a numbered reply, and numbers outside the options are ignored.
std::optional<QStringList> resolveOptionLabels(const std::optional<ElicitationQuestion>& question,
                                               const QString& reply);

/// What the composer's placeholder says about how to answer.
QString composerPlaceholder(const std::optional<ElicitationQuestion>& question, bool hasPermission);

/// The symbol an attachment chip shows for a file, by its extension.
QString attachmentSymbolName(const QString& path);

/// A draft of nothing but spaces and line breaks counts as empty.
bool isBlankDraft(const QString& text);
QString trimmedDraft(const QString& text);

/// `position` moved into `text` and off the middle of a surrogate pair (back
/// to the pair's start), so that splitting there never halves a character.
/// A negative or absent position is the end.
qsizetype draftSplitPosition(const QString& text, std::optional<qsizetype> position);

} // namespace velm

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

struct Recording;

/// One recording of a multi-selection copy.
struct ConversationExportItem {
    std::optional<QDateTime> datetime;
    QString text;
};

/// The first non-empty of the trimmed language-model result, result and raw result.
QString exportText(const Recording& recording);
/// "Conversation <n> - <date>", or "Conversation <n>" without a date (localised).
QString conversationHeader(qint64 number, const std::optional<QString>& date);
/// Numbered headers, each followed by its item's text, joined by "\n\n---\n\n".
QString conversationExportText(const QList<ConversationExportItem>& items);

} // namespace velm

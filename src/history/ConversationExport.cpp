/*
 * Builds the plain text for copying several recordings: exportText() picks one recording's text,
 * and conversationExportText() numbers the items and joins them.
 */
#include "history/ConversationExport.h"

#include "history/Recording.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace velm {

QString exportText(const Recording& recording)
{
    // The metadata pointer must be set; a result of only blanks counts as missing and the next one
    // is tried.
    const RecordingMetadata& metadata = *recording.metadata;
    if (metadata.llmResult) {
        const QString text = metadata.llmResult->trimmed();
        if (!text.isEmpty())
            return text;
    }
    const QString result = metadata.result.trimmed();
    return result.isEmpty() ? metadata.rawResult.trimmed() : result;
}

QString conversationHeader(qint64 number, const std::optional<QString>& date)
{
    if (date)
        return QCoreApplication::translate("history.multiselect.toolbar", "Conversation %1 - %2")
            .arg(number)
            .arg(*date);
    return QCoreApplication::translate("history.multiselect.toolbar", "Conversation %1").arg(number);
}

QString conversationExportText(const QList<ConversationExportItem>& items)
{
    QStringList parts;
    qint64 number = 0;
    // Undated items still take a number, so three items are always 1, 2 and 3; an empty list gives
    // an empty string.
    for (const auto& item : items) {
        std::optional<QString> date;
        if (item.datetime)
            date = QLocale().toString(item.datetime->toLocalTime(), QLocale::ShortFormat);
        parts << conversationHeader(++number, date) + QLatin1Char('\n') + item.text;
    }
    return parts.join(QStringLiteral("\n\n---\n\n"));
}

} // namespace velm

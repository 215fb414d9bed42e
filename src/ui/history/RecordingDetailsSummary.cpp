/*
 * Turns a recording's stored metadata into the texts, symbols and optional rows that the details
 * sheet shows. make() does the work in one pass and uses the static helpers for the date and the
 * device name. Missing metadata leads to fallbacks or absent rows, not to an error. The result is
 * a plain value, so it has to be made again when the recording, modes or templates change.
 */
#include "ui/history/RecordingDetailsSummary.h"

#include "audio/AudioDeviceManager.h"
#include "cloud/CalendarEvent.h"
#include "history/RecordingMetadata.h"
#include "meeting/notes/MeetingTemplate.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "util/Formatting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace velm {

namespace details_summary {

// Reads a stored time with a zone ("Z", "+02:00" or "+0200" at the end) as it stands, and one
// without a zone as UTC. A text in neither form gives nothing, and the caller then shows it
// unchanged.
std::optional<QDateTime> parseStoredDate(const QString& stored)
{
    const QString text = stored.trimmed();
    static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
    static const QRegularExpression plain(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?$"));
    if (zoned.match(text).hasMatch()) {
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    if (plain.match(text).hasMatch()) {
        QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (date.isValid()) {
            // The parsed value counts as local time until here. Setting the zone keeps the clock
            // reading and changes its meaning: 10:00 becomes 10:00 UTC, which a viewer two hours
            // ahead sees as 12:00.
            date.setTimeZone(QTimeZone::utc());
            return date;
        }
    }
    return std::nullopt;
}

} // namespace details_summary

// Takes the language part of the first interface language, so "de-DE" gives "de"; a code without a
// hyphen is returned whole.
std::optional<QString> RecordingDetailsSummary::interfaceLanguageCode()
{
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return std::nullopt;
    return languages.first().section(QLatin1Char('-'), 0, 0);
}

QString RecordingDetailsSummary::inputDeviceDisplayName(const QString& stored)
{
    if (stored.isEmpty())
        return QCoreApplication::translate("RecordingDetailsSheet", "Default Input");
    // Empty pieces do not count: "a:b:c" gives "c", "a::b" has two pieces and gives "b", and "a:"
    // has only one, so it is returned whole with its colon. Pieces after the third are dropped.
    const QStringList pieces = stored.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() >= 3)
        return pieces[2];
    if (pieces.size() == 2)
        return pieces[1];
    return stored;
}

// The date is converted to the viewer's local time before formatting. An unreadable text, also an
// empty one, comes back as stored.
QString RecordingDetailsSummary::formattedRecordingDate(const QString& stored,
                                                        const std::optional<QString>& languageCode)
{
    const auto date = details_summary::parseStoredDate(stored);
    if (!date)
        return stored;
    return formatDate(date->toLocalTime(), QStringLiteral("MMMdyyyyjmm"), QStringLiteral("MMM d, yyyy 'at' h:mm a"),
                      languageCode);
}

RecordingDetailsSummary RecordingDetailsSummary::make(const Recording& recording, const QList<Mode>& modes,
                                                      const MeetingTemplateManager* templates,
                                                      const std::optional<QString>& languageCode)
{
    RecordingDetailsSummary summary;
    // Stands in for missing metadata, and is a named local so that the reference below stays valid
    // for the whole method.
    const RecordingMetadata empty;
    const RecordingMetadata& metadata = recording.metadata ? *recording.metadata : empty;
    summary.title = formattedRecordingDate(metadata.datetime, languageCode);

    // The first mode of that name; the default mode when none has it.
    Mode mode = Mode::builtInDefault();
    if (!metadata.modeName.isEmpty()) {
        for (const Mode& candidate : modes) {
            if (candidate.name == metadata.modeName) {
                mode = candidate;
                break;
            }
        }
    }
    summary.modeSymbol = mode.iconName.isEmpty() ? QStringLiteral("mic.fill") : mode.iconName;
    summary.modeName = Mode::displayName(mode.name, mode.type);

    const std::optional<QString> templateKey = metadata.templateKey;
    // The current name from the template manager wins. The name stored with the recording is used
    // below when there is no manager, the key is unknown or the found name is empty.
    if (templateKey && !templateKey->isEmpty() && templates) {
        if (const auto found = templates->templateForKey(*templateKey); found && !found->name.isEmpty())
            summary.templateName = MeetingTemplate::localizedName(found->name, found->key);
    }
    if (!summary.templateName && metadata.templateName && !metadata.templateName->isEmpty())
        summary.templateName = MeetingTemplate::localizedName(*metadata.templateName);

    summary.deviceName = inputDeviceDisplayName(metadata.recordingDevice);
    summary.deviceSymbol = audioDeviceSymbolName(summary.deviceName, metadata.recordingDevice);
    // Negative times are raised to zero before formatting, here and in the model rows: -3 is
    // formatted as 0.
    summary.inputRow = {summary.deviceName, formatDuration(std::max<qint64>(0, metadata.duration), languageCode)};

    if (!metadata.modelName.isEmpty()) {
        summary.voiceModelRow =
            TimingRow{metadata.modelName, formatDuration(std::max<qint64>(0, metadata.processingTime), languageCode)};
        summary.voiceModelKey = metadata.modelKey;
    }

    // Each value is chosen on its own: the summary stored for this template wins where it has one,
    // and the recording's metadata fills the gaps. The prompt can thus come from one and the time
    // from the other.
    const auto templateSummary = metadata.templateSummary(templateKey.value_or(QString()));
    summary.prompt = templateSummary && templateSummary->prompt ? *templateSummary->prompt : metadata.prompt;
    const std::optional<QString> modelName = templateSummary && templateSummary->languageModelName
                                                 ? templateSummary->languageModelName
                                                 : metadata.languageModelName;
    const std::optional<qint64> modelTime = templateSummary && templateSummary->languageModelProcessingTime
                                                ? templateSummary->languageModelProcessingTime
                                                : metadata.languageModelProcessingTime;
    // The row needs both a name and a time. A stored time of 0 still counts as a time and gives a
    // row.
    if (modelTime && modelName && !modelName->isEmpty()) {
        summary.languageModelRow = TimingRow{*modelName, formatDuration(std::max<qint64>(0, *modelTime), languageCode)};
        // A stored summary records only the model's name.
        summary.languageModelKey = templateSummary ? std::nullopt : metadata.languageModelKey;
    }

    // No stored attendees means an empty list; otherwise the stored order is kept.
    for (const QString& attendee : metadata.attendees.value_or(QStringList()))
        summary.attendees << normalizedPersonName(attendee);
    summary.calendarEventID = metadata.calendarEventID;
    summary.calendarEventTitle = metadata.calendarEventTitle;
    return summary;
}

} // namespace velm

/*
 * Converts the details of one recording between JSON text, an object in memory and a database row.
 * Reading is tolerant: fromJson throws for text that is not a JSON object and for a few strictly
 * checked keys, but otherwise falls back to defaults, and it sets aside much of what it cannot
 * interpret so that toJsonObject writes it back. makeTableRow flattens the object for the
 * database, where empty text stands for an absent value, and makeMetadata rebuilds a reduced
 * object from such a row. The summary methods change or read the object in memory alone, so their
 * changes last only once a caller converts and stores it.
 */
#include "history/RecordingMetadata.h"

#include "history/MeetingSummaryOutput.h"

#include "database/RecordingTable.h"
#include "util/Error.h"
#include "util/TranscriptChunking.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <cmath>

namespace velm {

namespace {

// The keys fromJson handles itself; any other key goes to unknownKeys and is written back
// untouched. The list has to match the reading code: a field read but not listed would also sit in
// unknownKeys, so clearing an optional one would bring its old value back at the next write, while
// a key listed but not read would vanish from the file.
const QSet<QString> kKnownKeys = {"datetime",
                                  "appVersion",
                                  "modelKey",
                                  "modelName",
                                  "languageModelKey",
                                  "languageModelName",
                                  "duration",
                                  "processingTime",
                                  "recordingDevice",
                                  "languageSelected",
                                  "literalPunctuationEnabled",
                                  "translationEnabled",
                                  "rawResult",
                                  "result",
                                  "realtimeEnabled",
                                  "separateSpeakersEnabled",
                                  "systemAudioEnabled",
                                  "applicationContextEnabled",
                                  "prompt",
                                  "promptContext",
                                  "llmResult",
                                  "languageModelProcessingTime",
                                  "modeName",
                                  "segments",
                                  "speakers",
                                  "kind",
                                  "title",
                                  "privateNotes",
                                  "privateNotesTitle",
                                  "attendees",
                                  "calendarEventID",
                                  "calendarEventTitle",
                                  "templateKey",
                                  "templateName",
                                  "templateSummaries",
                                  "summaryShare",
                                  "endedUnexpectedly",
                                  "damagedReason"};

// Builds the error without throwing it, so the throw stays visible where the key is checked.
DomainError decodingError(const QString& key)
{
    return DomainError(QStringLiteral("RecordingMetadata"), 4864,
                       QStringLiteral("The data couldn’t be read because “%1” isn’t in the correct format.").arg(key));
}

// Missing, null or wrong type gives an empty text, so such a value does not make the file
// unreadable, but afterwards it cannot be told from a text that was really empty.
QString plainString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Accepts whole numbers only and gives 0 for anything else: 12.0 reads as 12, while 12.5, the text
// "12" and a missing key read as 0.
qint64 plainInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds whole numbers exactly. It also keeps the cast
    // below within qint64, where converting a double out of range would be undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.007199254740992e15)
        return 0;
    return qint64(number);
}

// Nothing is converted: the number 1 and the text "true" are not booleans and count as false.
bool plainFlag(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toBool(false);
}

/// Missing or null: none; wrong type: the whole file is unreadable.
std::optional<QString> strictOptionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw decodingError(QLatin1String(key));
    return value.toString();
}

/// Missing, null or wrong type: none.
std::optional<QString> lenientOptionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool isDefaultSpeakerName(const QString& name)
{
    // "Speaker 2" from speaker separation; "You" and "Speaker", the call's two
    // sides where none ran. Kept out of the row, where a search for "you"
    // would otherwise find every meeting.
    static const QRegularExpression pattern(QStringLiteral("^Speaker\\s+\\d+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = name.trimmed();
    // The two sides are compared case-sensitively, in English and in the translation now in use,
    // so a default name saved under a third language counts as custom. The numbered form ignores
    // case: "speaker 2" matches, "Speaker 2b" does not.
    for (const char* side : {"You", "Speaker"})
        if (trimmed == QLatin1String(side) || trimmed == QCoreApplication::translate("MeetingManager", side))
            return true;
    return pattern.match(name).hasMatch();
}

} // namespace

QString omittedSegmentsLine(qint64 count)
{
    // Nothing was left out, so there is no line to show.
    if (count <= 0)
        return {};
    return QCoreApplication::translate("RecordingMetadata",
                                       "(Not included: %1 more segments of this meeting, which is too large to be "
                                       "read whole. They stay in its file.)")
        .arg(count);
}

QString RecordingMetadata::applicationVersion()
{
    return QStringLiteral(VELM_VERSION);
}

// This key means the main summary in llmResult. currentSummary therefore answers with llmResult
// for it, even if templateSummaries should hold an entry under the same key.
bool isBuiltInTemplateKey(const QString& key)
{
    return key == QLatin1String("default");
}

// Throws DomainError when the text is not a JSON object, or when modelKey, languageModelKey,
// languageModelName, promptContext, llmResult, languageModelProcessingTime or modeName has the
// wrong type. Missing or null is accepted for these keys too.
RecordingMetadata RecordingMetadata::fromJson(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw DomainError(QStringLiteral("RecordingMetadata"), 3840,
                          QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    const QJsonObject object = document.object();
    RecordingMetadata metadata;
    metadata.datetime = plainString(object, "datetime");
    const QJsonValue version = object.value(QLatin1String("appVersion"));
    // A file without a readable version is given that of the running program, and the next write
    // stores it.
    metadata.appVersion = version.isString() ? version.toString() : applicationVersion();
    metadata.modelKey = strictOptionalString(object, "modelKey").value_or(QString());
    metadata.modelName = plainString(object, "modelName");
    metadata.languageModelKey = strictOptionalString(object, "languageModelKey");
    metadata.languageModelName = strictOptionalString(object, "languageModelName");
    metadata.duration = plainInteger(object, "duration");
    metadata.processingTime = plainInteger(object, "processingTime");
    metadata.recordingDevice = plainString(object, "recordingDevice");
    metadata.languageSelected = plainString(object, "languageSelected");
    metadata.literalPunctuationEnabled = plainFlag(object, "literalPunctuationEnabled");
    metadata.translationEnabled = plainFlag(object, "translationEnabled");
    metadata.rawResult = plainString(object, "rawResult");
    metadata.result = plainString(object, "result");
    metadata.realtimeEnabled = plainFlag(object, "realtimeEnabled");
    metadata.separateSpeakersEnabled = plainFlag(object, "separateSpeakersEnabled");
    metadata.systemAudioEnabled = plainFlag(object, "systemAudioEnabled");
    metadata.applicationContextEnabled = plainFlag(object, "applicationContextEnabled");
    metadata.prompt = plainString(object, "prompt");
    const QJsonValue context = object.value(QLatin1String("promptContext"));
    if (context.isObject())
        metadata.promptContext = context.toObject();
    else if (!context.isUndefined() && !context.isNull())
        throw decodingError(QStringLiteral("promptContext"));
    metadata.llmResult = strictOptionalString(object, "llmResult");
    const QJsonValue llmTime = object.value(QLatin1String("languageModelProcessingTime"));
    if (!llmTime.isUndefined() && !llmTime.isNull()) {
        // Stricter than duration and processingTime: 1.5 throws here, where plainInteger alone
        // would quietly turn it into 0.
        if (!llmTime.isDouble() || std::trunc(llmTime.toDouble()) != llmTime.toDouble())
            throw decodingError(QStringLiteral("languageModelProcessingTime"));
        metadata.languageModelProcessingTime = plainInteger(object, "languageModelProcessingTime");
    }
    metadata.modeName = strictOptionalString(object, "modeName").value_or(QString());

    // Elements are read one by one: one damaged segment must not cost the
    // others, and is kept as it stands for the next write.
    const QJsonValue segments = object.value(QLatin1String("segments"));
    if (segments.isArray()) {
        for (const auto& element : segments.toArray()) {
            if (const auto segment = segmentFromJson(element))
                metadata.segments.push_back(*segment);
            else
                metadata.unreadableSegments.append(element);
        }
    } else if (!segments.isUndefined() && !segments.isNull()) {
        // "segments" is a known key, so the loop at the end passes over it. A value that is not an
        // array has to be put into unknownKeys here or the next write would lose it.
        metadata.unknownKeys.insert(QStringLiteral("segments"), segments);
    }
    const QJsonValue speakers = object.value(QLatin1String("speakers"));
    if (speakers.isArray()) {
        for (const auto& element : speakers.toArray()) {
            if (const auto speaker = speakerFromJson(element))
                metadata.speakers.push_back(*speaker);
            else
                metadata.unreadableSpeakers.append(element);
        }
    } else if (!speakers.isUndefined() && !speakers.isNull()) {
        metadata.unknownKeys.insert(QStringLiteral("speakers"), speakers);
    }

    if (const auto kind = lenientOptionalString(object, "kind"))
        metadata.kind = recordingKindFromText(*kind);
    metadata.title = lenientOptionalString(object, "title");
    metadata.privateNotes = lenientOptionalString(object, "privateNotes");
    metadata.privateNotesTitle = lenientOptionalString(object, "privateNotesTitle");
    const QJsonValue attendees = object.value(QLatin1String("attendees"));
    if (attendees.isArray()) {
        QStringList names;
        bool ok = true;
        for (const auto& name : attendees.toArray()) {
            ok = ok && name.isString();
            names << name.toString();
        }
        if (ok)
            metadata.attendees = names;
    }
    metadata.calendarEventID = lenientOptionalString(object, "calendarEventID");
    metadata.calendarEventTitle = lenientOptionalString(object, "calendarEventTitle");
    metadata.templateKey = lenientOptionalString(object, "templateKey");
    metadata.templateName = lenientOptionalString(object, "templateName");
    const QJsonValue summaries = object.value(QLatin1String("templateSummaries"));
    if (summaries.isArray()) {
        std::vector<MeetingTemplateSummary> list;
        bool ok = true;
        // Unlike segments, this list is taken whole or not at all. If one of three entries is
        // damaged, templateSummaries stays unset and the raw array, good entries included, goes to
        // unknownKeys.
        for (const auto& element : summaries.toArray()) {
            const auto summary = templateSummaryFromJson(element);
            ok = ok && summary.has_value();
            if (summary)
                list.push_back(*summary);
        }
        if (ok)
            metadata.templateSummaries = std::move(list);
        else // kept as it stands rather than lost at the next write
            metadata.unknownKeys.insert(QStringLiteral("templateSummaries"), summaries);
    }
    metadata.summaryShare = shareLinkFromJson(object.value(QLatin1String("summaryShare")));
    // Three states are kept apart: absent, true and false. A JSON null is neither undefined nor a
    // boolean, so it is kept raw like any other odd value.
    if (const QJsonValue ended = object.value(QLatin1String("endedUnexpectedly")); ended.isBool())
        metadata.endedUnexpectedly = ended.toBool();
    else if (!ended.isUndefined()) // kept as it stands
        metadata.unknownKeys.insert(QStringLiteral("endedUnexpectedly"), ended);
    if (const QJsonValue damaged = object.value(QLatin1String("damagedReason")); damaged.isString())
        metadata.damagedReason = damaged.toString();
    else if (!damaged.isUndefined())
        metadata.unknownKeys.insert(QStringLiteral("damagedReason"), damaged);

    // Adds to what was set aside above and cannot overwrite it, since those entries use known
    // keys, which are skipped here.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!kKnownKeys.contains(it.key()))
            metadata.unknownKeys.insert(it.key(), it.value());
    return metadata;
}

// Absent optional fields are left out rather than written as null. QJsonObject sorts its keys, so
// the order of the calls below does not shape the file.
QJsonObject RecordingMetadata::toJsonObject() const
{
    // The kept values have to come first: a field that is set then replaces a raw value under the
    // same key. Added last, the old raw value would win over the new one.
    QJsonObject object = unknownKeys;
    auto put = [&object](const char* key, const QJsonValue& value) { object.insert(QLatin1String(key), value); };
    // Only an absent value is skipped. A present but empty text is written as "" and is read back
    // as present.
    auto putOptional = [&put](const char* key, const std::optional<QString>& value) {
        if (value)
            put(key, *value);
    };
    put("datetime", datetime);
    put("appVersion", appVersion);
    put("modelKey", modelKey);
    put("modelName", modelName);
    putOptional("languageModelKey", languageModelKey);
    putOptional("languageModelName", languageModelName);
    put("duration", duration);
    put("processingTime", processingTime);
    put("recordingDevice", recordingDevice);
    put("languageSelected", languageSelected);
    put("literalPunctuationEnabled", literalPunctuationEnabled);
    put("translationEnabled", translationEnabled);
    put("rawResult", rawResult);
    put("result", result);
    put("realtimeEnabled", realtimeEnabled);
    put("separateSpeakersEnabled", separateSpeakersEnabled);
    put("systemAudioEnabled", systemAudioEnabled);
    put("applicationContextEnabled", applicationContextEnabled);
    put("prompt", prompt);
    if (promptContext)
        put("promptContext", *promptContext);
    putOptional("llmResult", llmResult);
    if (languageModelProcessingTime)
        put("languageModelProcessingTime", *languageModelProcessingTime);
    put("modeName", modeName);
    // The key is already there only when unknownKeys carries a "segments" value that was not an
    // array. That value stays while there are no segments in memory and is replaced once there are
    // some. Without it the array is written even when empty.
    if (!object.contains(QLatin1String("segments")) || !segments.empty()) {
        QJsonArray list;
        for (const auto& segment : segments)
            list.append(velm::toJson(segment));
        // Unreadable elements follow the readable ones, so their place in the list is not kept: A,
        // damaged, B is written as A, B, damaged.
        for (const auto& kept : unreadableSegments)
            list.append(kept);
        put("segments", list);
    }
    if (!object.contains(QLatin1String("speakers")) || !speakers.empty()) {
        QJsonArray list;
        for (const auto& speaker : speakers)
            list.append(velm::toJson(speaker));
        for (const auto& kept : unreadableSpeakers)
            list.append(kept);
        put("speakers", list);
    }
    if (kind)
        put("kind", recordingKindText(*kind));
    putOptional("title", title);
    putOptional("privateNotes", privateNotes);
    putOptional("privateNotesTitle", privateNotesTitle);
    if (attendees)
        put("attendees", QJsonArray::fromStringList(*attendees));
    putOptional("calendarEventID", calendarEventID);
    putOptional("calendarEventTitle", calendarEventTitle);
    putOptional("templateKey", templateKey);
    putOptional("templateName", templateName);
    if (templateSummaries) {
        QJsonArray list;
        for (const auto& summary : *templateSummaries)
            list.append(velm::toJson(summary));
        put("templateSummaries", list);
    }
    if (summaryShare)
        put("summaryShare", velm::toJson(*summaryShare));
    // While the field is unset, a raw value kept from reading stays in the object; setting the
    // field replaces it.
    if (endedUnexpectedly)
        put("endedUnexpectedly", *endedUnexpectedly);
    if (damagedReason)
        put("damagedReason", *damagedReason);
    return object;
}

// JSON has no form for NaN or infinity, so such a time could not be read back as a number. Covers
// the start, end and optional confidence of a segment and the times of its words, and throws at
// the first segment that fails.
void RecordingMetadata::checkTimesFinite() const
{
    for (const auto& segment : segments) {
        bool finite = std::isfinite(segment.start) && std::isfinite(segment.end) &&
                      (!segment.confidence || std::isfinite(*segment.confidence));
        if (segment.words)
            for (const auto& word : *segment.words)
                finite = finite && std::isfinite(word.start) && std::isfinite(word.end);
        if (!finite)
            throw DomainError(QStringLiteral("RecordingMetadata"), 4866,
                              QStringLiteral("A segment holds a time that is not a finite number."));
    }
}

QByteArray RecordingMetadata::toJson() const
{
    // Has to come before the conversion, so that nothing is returned for a caller to store when a
    // time is bad. toJsonObject makes no such check itself.
    checkTimesFinite();
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Indented);
}

// The result is in UTC: "2024-05-01T12:00:00+02:00" gives 10:00, and the same text without an
// offset gives 12:00. Text that is not an ISO date gives none.
std::optional<QDateTime> parseRecordingDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // A text without zone designator is UTC.
    if (date.timeSpec() == Qt::LocalTime)
        date = QDateTime(date.date(), date.time(), QTimeZone::utc());
    return date.toUTC();
}

// Drops fractions of a second and writes no zone. parseRecordingDate takes a text without zone as
// UTC, so the moment survives the round trip to the second: 10:00 at +02:00 is written as 08:00:00
// and read back as 08:00 UTC.
QString formatRecordingDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Without an id the row gets a new one, so two calls for the same recording give two different
// ids. createdAt is the time of the call, not of the recording.
RecordingTable RecordingMetadata::makeTableRow(const std::optional<QUuid>& id, const QString& folderName,
                                               bool fromFile) const
{
    RecordingTable row;
    row.id = id.value_or(QUuid::createUuid());
    // An unreadable date becomes the current time, so the row always holds a valid one.
    row.datetime = parseRecordingDate(datetime).value_or(QDateTime::currentDateTimeUtc());
    row.createdAt = QDateTime::currentDateTimeUtc();
    row.duration = duration;
    row.processingTime = processingTime;
    row.appVersion = appVersion;
    row.recordingDevice = recordingDevice;
    row.modelName = modelName;
    row.rawResult = rawResult;
    row.prompt = prompt;
    row.modelKey = modelKey;
    row.languageModelKey = languageModelKey.value_or(QString());
    row.languageModelName = languageModelName.value_or(QString());
    row.llmResult = llmResult.value_or(QString());
    row.modeName = modeName;
    row.templateKey = templateKey.value_or(QString());
    row.templateName = templateName.value_or(QString());
    row.title = title.value_or(QString());
    row.privateNotes = privateNotes.value_or(QString());
    // Falls back to the raw transcript, so the row's result is empty only when both are.
    // makeMetadata applies the same rule on the way back.
    row.result = result.isEmpty() ? rawResult : result;
    row.rawWordCount = TranscriptChunking::wordCount(rawResult);
    row.llmWordCount = llmResult ? TranscriptChunking::wordCount(*llmResult) : 0;
    row.languageModelProcessingTime = languageModelProcessingTime.value_or(0);
    row.promptContext = promptContext.value_or(QJsonObject());
    row.folderName = folderName;
    row.fromFile = fromFile;
    // A recording whose kind is unset is stored as a dictation.
    row.kind = kind == RecordingKind::meeting ? RecordingKindText::meeting : RecordingKindText::dictation;
    row.attendees = attendees.value_or(QStringList()).join(QLatin1Char('\n'));
    // Only names someone chose reach the row, one to a line: "Speaker 1", "Host" and a blank name
    // give just "Host".
    QStringList custom;
    for (const auto& speaker : speakers)
        if (!speaker.name.trimmed().isEmpty() && !isDefaultSpeakerName(speaker.name))
            custom << speaker.name;
    row.speakers = custom.join(QLatin1Char('\n'));
    row.endedUnexpectedly = endedUnexpectedly.value_or(false);
    row.damagedReason = damagedReason.value_or(QString());
    return row;
}

// Returns a copy, so changing it does not alter the stored summary. An absent or empty key matches
// nothing.
std::optional<MeetingTemplateSummary> RecordingMetadata::templateSummary(const std::optional<QString>& key) const
{
    if (!key || key->isEmpty() || !templateSummaries)
        return std::nullopt;
    for (const auto& summary : *templateSummaries)
        if (summary.templateKey == *key)
            return summary;
    return std::nullopt;
}

// Replaces the summary with the same template key or adds a new one at the end, creating the list
// if there was none.
void RecordingMetadata::upsertTemplateSummary(MeetingTemplateSummary summary)
{
    auto list = templateSummaries.value_or(std::vector<MeetingTemplateSummary>());
    auto found = std::find_if(list.begin(), list.end(),
                              [&summary](const auto& stored) { return stored.templateKey == summary.templateKey; });
    if (found != list.end()) {
        // A regenerated summary keeps its first creation time and its share link, whatever the
        // caller passed in. Both must be taken over before the stored entry is overwritten.
        summary.createdAt = found->createdAt;
        summary.share = found->share;
        *found = std::move(summary);
    } else {
        list.push_back(std::move(summary));
    }
    templateSummaries = std::move(list);
}

// Records which model made a summary, with its time and prompt; the summary text itself is not
// stored here. Output without a model leaves the earlier values as they are.
void RecordingMetadata::applySummaryOutput(const MeetingSummaryOutput& output)
{
    if (!output.languageModel)
        return;
    languageModelKey = output.languageModel->id;
    languageModelName = output.languageModel->name;
    languageModelProcessingTime = output.processingTime;
    prompt = output.prompt;
}

// An absent or empty key means the main summary, and an absent link removes the stored one. False
// means that no summary has this key and nothing was changed. The key returned by currentSummary
// can be passed as it is.
bool RecordingMetadata::updateShare(const std::optional<MeetingShareLink>& link, const std::optional<QString>& key)
{
    if (!key || key->isEmpty()) {
        summaryShare = link;
        return true;
    }
    if (!templateSummaries)
        return false;
    for (auto& summary : *templateSummaries) {
        if (summary.templateKey == *key) {
            summary.share = link;
            return true;
        }
    }
    return false;
}

// Gives the text and the key of the template it belongs to. The key is absent when the text is the
// main summary, which also happens when the chosen template has no stored summary yet.
std::pair<QString, std::optional<QString>> RecordingMetadata::currentSummary() const
{
    if (templateKey && !templateKey->isEmpty() && !isBuiltInTemplateKey(*templateKey)) {
        if (const auto summary = templateSummary(templateKey))
            return {summary->body, *templateKey};
    }
    return {llmResult.value_or(QString()), std::nullopt};
}

// Restores only what is copied below. Segments, speakers, attendees, calendar details, template
// summaries and the share link stay unset, so writing this object over a recording's file would
// drop them.
RecordingMetadata makeMetadata(const RecordingTable& row)
{
    RecordingMetadata metadata;
    metadata.datetime = row.datetime.toUTC().toString(Qt::ISODate);
    metadata.appVersion = row.appVersion;
    metadata.modelName = row.modelName;
    metadata.recordingDevice = row.recordingDevice;
    metadata.rawResult = row.rawResult;
    metadata.prompt = row.prompt;
    metadata.modelKey = row.modelKey;
    // Set even when the row's text is empty, as are the name, the processing time and the prompt
    // context below. After a trip through a row these are present but empty or 0 where they had
    // been absent.
    metadata.languageModelKey = row.languageModelKey;
    metadata.languageModelName = row.languageModelName;
    metadata.modeName = row.modeName;
    metadata.duration = row.duration;
    metadata.processingTime = row.processingTime;
    metadata.languageModelProcessingTime = row.languageModelProcessingTime;
    metadata.result = row.result.isEmpty() ? row.rawResult : row.result;
    if (!row.llmResult.isEmpty())
        metadata.llmResult = row.llmResult;
    metadata.promptContext = row.promptContext;
    metadata.kind = recordingKindFromText(row.kind);
    if (row.endedUnexpectedly)
        metadata.endedUnexpectedly = true;
    if (!row.damagedReason.isEmpty())
        metadata.damagedReason = row.damagedReason;
    // Undoes the flattening in makeTableRow, where absent became empty. A text that was present
    // but empty therefore comes back as absent.
    auto present = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    metadata.title = present(row.title);
    metadata.privateNotes = present(row.privateNotes);
    metadata.templateKey = present(row.templateKey);
    metadata.templateName = present(row.templateName);
    return metadata;
}

} // namespace velm

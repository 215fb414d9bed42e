/*
 * Converts the small records inside a recording's metadata between JSON and their structs, and
 * merges speakers that share a name. Reading funnels through helpers that share one `ok` flag: a
 * reader fills its struct field by field and gives the struct back only if the flag is still true
 * at the end. Nested values use the same readers, so a segment reads its words and a summary its
 * share link. Writing mirrors this and leaves out the key of an absent optional. Nothing here
 * keeps state between calls.
 */
#include "history/RecordingMetadataParts.h"

#include <QHash>
#include <QJsonArray>

#include <cmath>

namespace velm {

namespace {

// A key that is absent and a key holding null count as the same thing, so an optional field may be
// stored either way.
bool isMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

/// A whole number that fits 64 bits; none otherwise.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    // JSON text such as "3" is refused here, not converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Finite is tested first, since the cast below is undefined for infinity or NaN. Up to 2^53,
    // which is this bound and is accepted, a double holds each whole number exactly. So 3.0 gives
    // 3, while 3.5 and 1e17 give none.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

// Each reader below sets `ok` to false on a wrong type.
QString requiredString(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        ok = false;
    return value.toString();
}

// Numbers are narrowed from double to float, so a time read here keeps about seven significant
// digits.
float requiredFloat(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        ok = false;
    return float(value.toDouble());
}

// Absent and wrong both return none; the flag alone tells them apart. A caller that ignored it
// would take a mistyped value for a missing one.
std::optional<QString> optionalString(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return std::nullopt;
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

// A fraction or a number past the range of integerOf() lowers the flag, as text would; null or a
// missing key does not.
std::optional<qint64> optionalInteger(const QJsonObject& object, const char* key, bool& ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return std::nullopt;
    const auto number = integerOf(value);
    if (!number)
        ok = false;
    return number;
}

// For fields that are plain strings in the struct but may be missing in the JSON: a missing one
// becomes empty, a number still fails the whole record.
QString stringOrEmpty(const QJsonObject& object, const char* key, bool& ok)
{
    return optionalString(object, key, ok).value_or(QString());
}

// These characters also count as spaces for QChar::isSpace(), so the trimming in
// mergeDuplicateSpeakerNames() has to exclude them by name.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString recordingKindText(RecordingKind kind)
{
    return kind == RecordingKind::meeting ? QStringLiteral("meeting") : QStringLiteral("dictation");
}

// The match is exact, letter case included: "Meeting" gives none. Both texts must stay equal to
// those of recordingKindText(), or stored kinds no longer read back.
std::optional<RecordingKind> recordingKindFromText(const QString& text)
{
    if (text == QLatin1String("dictation"))
        return RecordingKind::dictation;
    if (text == QLatin1String("meeting"))
        return RecordingKind::meeting;
    return std::nullopt;
}

std::optional<RecordingWordTiming> wordTimingFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    RecordingWordTiming word{requiredString(object, "text", ok), requiredFloat(object, "start", ok),
                             requiredFloat(object, "end", ok)};
    return ok ? std::optional(word) : std::nullopt;
}

std::optional<RecordingSegment> segmentFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    RecordingSegment segment;
    segment.text = requiredString(object, "text", ok);
    segment.start = requiredFloat(object, "start", ok);
    segment.end = requiredFloat(object, "end", ok);
    const QJsonValue confidence = object.value(QLatin1String("confidence"));
    // Confidence has no helper of its own, so the three cases are spelled out: missing leaves it
    // unset, a number is stored, anything else fails the segment.
    if (!isMissing(confidence)) {
        if (confidence.isDouble())
            segment.confidence = float(confidence.toDouble());
        else
            ok = false;
    }
    segment.speaker = optionalInteger(object, "speaker", ok);
    segment.language = optionalString(object, "language", ok);
    const QJsonValue words = object.value(QLatin1String("words"));
    // One unreadable word drops the whole segment, not just that word, so a segment never comes
    // back with part of its timings. An empty array is kept as an empty list, distinct from no
    // list, and toJson() writes it back as an empty array.
    if (!isMissing(words)) {
        if (!words.isArray())
            return std::nullopt;
        std::vector<RecordingWordTiming> timings;
        for (const auto& word : words.toArray()) {
            const auto timing = wordTimingFromJson(word);
            if (!timing)
                return std::nullopt;
            timings.push_back(*timing);
        }
        segment.words = std::move(timings);
    }
    return ok ? std::optional(segment) : std::nullopt;
}

std::optional<RecordingSpeaker> speakerFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    RecordingSpeaker speaker;
    speaker.name = requiredString(object, "name", ok);
    // The number is required, so integerOf() is used directly: missing, null and mistyped all end
    // in none. Zero and negative numbers are accepted.
    const auto number = integerOf(object.value(QLatin1String("number")));
    if (!number)
        return std::nullopt;
    speaker.number = *number;
    return ok ? std::optional(speaker) : std::nullopt;
}

std::optional<MeetingShareLink> shareLinkFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    MeetingShareLink link;
    // Text that is no UUID becomes the null UUID instead of an error, which is why isNull() is
    // tested below.
    link.id = QUuid::fromString(requiredString(object, "id", ok));
    link.url = requiredString(object, "url", ok);
    link.expiresAt = requiredString(object, "expiresAt", ok);
    link.access = optionalString(object, "access", ok);
    // Strict parsing refuses malformed characters instead of correcting them. A relative URL is
    // one without a scheme, so "example/notes" is refused although it parses.
    const QUrl url(link.url, QUrl::StrictMode);
    if (!ok || link.id.isNull() || !url.isValid() || url.isRelative())
        return std::nullopt;
    // No access value is fine, but an unknown one discards the link, so later code meets just
    // these two texts or none.
    if (link.access && *link.access != QLatin1String("public") && *link.access != QLatin1String("authenticated"))
        return std::nullopt;
    return link;
}

// Only templateKey has to be present. The other fields may be missing, yet one with the wrong type
// still fails the whole summary, apart from the share link, whose reader keeps a flag of its own.
std::optional<MeetingTemplateSummary> templateSummaryFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool ok = true;
    MeetingTemplateSummary summary;
    summary.templateKey = requiredString(object, "templateKey", ok);
    summary.templateName = optionalString(object, "templateName", ok);
    summary.title = stringOrEmpty(object, "title", ok);
    summary.body = stringOrEmpty(object, "body", ok);
    summary.prompt = optionalString(object, "prompt", ok);
    summary.languageModelName = optionalString(object, "languageModelName", ok);
    summary.languageModelProcessingTime = optionalInteger(object, "languageModelProcessingTime", ok);
    summary.createdAt = stringOrEmpty(object, "createdAt", ok);
    summary.updatedAt = optionalString(object, "updatedAt", ok);
    // A damaged share link costs only the link.
    summary.share = shareLinkFromJson(object.value(QLatin1String("share")));
    return ok ? std::optional(summary) : std::nullopt;
}

QJsonObject toJson(const RecordingWordTiming& word)
{
    return {{QStringLiteral("text"), word.text},
            {QStringLiteral("start"), double(word.start)},
            {QStringLiteral("end"), double(word.end)}};
}

// Floats are widened to double, which is exact, so reading the written number back gives the same
// float.
QJsonObject toJson(const RecordingSegment& segment)
{
    QJsonObject object{{QStringLiteral("text"), segment.text},
                       {QStringLiteral("start"), double(segment.start)},
                       {QStringLiteral("end"), double(segment.end)}};
    if (segment.confidence)
        object.insert(QStringLiteral("confidence"), double(*segment.confidence));
    if (segment.speaker)
        object.insert(QStringLiteral("speaker"), *segment.speaker);
    if (segment.words) {
        QJsonArray words;
        for (const auto& word : *segment.words)
            words.append(toJson(word));
        object.insert(QStringLiteral("words"), words);
    }
    if (segment.language)
        object.insert(QStringLiteral("language"), *segment.language);
    return object;
}

QJsonObject toJson(const RecordingSpeaker& speaker)
{
    return {{QStringLiteral("name"), speaker.name}, {QStringLiteral("number"), speaker.number}};
}

// The id is written in upper case without braces; QUuid::fromString() reads that form back to the
// same id.
QJsonObject toJson(const MeetingShareLink& link)
{
    QJsonObject object{{QStringLiteral("id"), link.id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("url"), link.url},
                       {QStringLiteral("expiresAt"), link.expiresAt}};
    if (link.access)
        object.insert(QStringLiteral("access"), *link.access);
    return object;
}

// Title, body and createdAt are written even when empty, while absent optionals leave no key.
// Reading the result back therefore gives an equal summary.
QJsonObject toJson(const MeetingTemplateSummary& summary)
{
    QJsonObject object{{QStringLiteral("templateKey"), summary.templateKey},
                       {QStringLiteral("title"), summary.title},
                       {QStringLiteral("body"), summary.body},
                       {QStringLiteral("createdAt"), summary.createdAt}};
    auto put = [&object](const char* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    put("templateName", summary.templateName);
    put("prompt", summary.prompt);
    put("languageModelName", summary.languageModelName);
    put("updatedAt", summary.updatedAt);
    if (summary.languageModelProcessingTime)
        object.insert(QStringLiteral("languageModelProcessingTime"), *summary.languageModelProcessingTime);
    if (summary.share)
        object.insert(QStringLiteral("share"), toJson(*summary.share));
    return object;
}

// Two passes: the first finds which numbers fold into which, the second copies the rest. With {1:
// " Anna", 2: "Bob", 3: "anna "} the result is renumber {3: 1} and kept {1: " Anna", 2: "Bob"}.
// Kept names stay as they were typed; the trimmed lower-case form serves for comparison alone.
SpeakerNameMerge mergeDuplicateSpeakerNames(const QMap<qint64, QString>& names)
{
    SpeakerNameMerge merge;
    // Hashed: a meeting may name a hundred thousand speakers, and each
    // rename runs this on the GUI thread.
    QHash<QString, qint64> firstNumber;
    firstNumber.reserve(names.size());
    // QMap iterates in increasing key order, so the first holder of a name has the lowest number.
    // Because later duplicates point at that first holder, renumber never forms a chain and one
    // lookup is enough.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const QString& name = it.value();
        qsizetype start = 0;
        qsizetype end = name.size();
        // Trimming stops at a line break, so "Anna\n" and "Anna" remain two speakers.
        while (start < end && name[start].isSpace() && !isLineBreak(name[start]))
            ++start;
        while (end > start && name[end - 1].isSpace() && !isLineBreak(name[end - 1]))
            --end;
        // A name of nothing but blanks has no text to compare; skipping it keeps unnamed speakers
        // from folding into one another.
        if (start == end)
            continue;
        const QString normalised = QStringView(name).sliced(start, end - start).toString().toLower();
        if (const auto found = firstNumber.constFind(normalised); found != firstNumber.constEnd())
            merge.renumber.insert(it.key(), *found);
        else
            firstNumber.insert(normalised, it.key());
    }
    // In key order, each at the end.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        if (!merge.renumber.contains(it.key()))
            merge.kept.insert(merge.kept.cend(), it.key(), it.value());
    return merge;
}

// The map's order becomes the list's order, and its unique keys mean that no number occurs twice.
std::vector<RecordingSpeaker> makeRecordingSpeakers(const QMap<qint64, QString>& names)
{
    std::vector<RecordingSpeaker> speakers;
    speakers.reserve(size_t(names.size()));
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        speakers.push_back({it.value(), it.key()});
    return speakers;
}

} // namespace velm

/*
 * Converts segments and whole results to JSON and back. Writing cannot fail on a value's type,
 * while reading goes through the json::require helpers and stops at the first field that does not
 * fit, so a caller gets a complete result or an exception. The type names are passed along to say
 * which type was being decoded.
 */
#include "diarization/DiarizationResult.h"

#include "diarization/JsonFields.h"

#include <QJsonArray>

namespace velm {

namespace {
constexpr const char* kSegmentType = "LabeledSegment";
constexpr const char* kResultType = "DiarizationResult";
} // namespace

LabeledSegment LabeledSegment::fromNative(float start, float end, const char* label)
{
    return LabeledSegment{start, end, label != nullptr ? QString::fromUtf8(label) : QStringLiteral("Unknown")};
}

QJsonObject LabeledSegment::toJson() const
{
    // Widening a float to double is exact, so the narrowing in fromJson gives back the same finite
    // value and a round trip compares equal.
    return QJsonObject{{"start", double(start)}, {"end", double(end)}, {"speaker", speaker}};
}

LabeledSegment LabeledSegment::fromJson(const QJsonValue& value)
{
    const QJsonObject object = json::requireObject(value, kSegmentType);
    LabeledSegment segment;
    segment.start = float(json::requireNumber(object, "start", kSegmentType));
    segment.end = float(json::requireNumber(object, "end", kSegmentType));
    segment.speaker = json::requireString(object, "speaker", kSegmentType);
    return segment;
}

QJsonObject DiarizationResult::toJson() const
{
    QJsonArray segmentArray;
    for (const LabeledSegment& segment : segments)
        segmentArray.append(segment.toJson());
    QJsonArray confirmed;
    // The set iterates in sorted order, so equal results write equal arrays.
    for (const QString& id : confirmedSpeakerIDs)
        confirmed.append(id);
    QJsonObject confidence;
    for (const auto& [label, evidence] : speakerConfidence)
        confidence.insert(label, evidence.toJson());
    return QJsonObject{{"sessionID", sessionID.toString(QUuid::WithoutBraces).toUpper()},
                       {"segments", segmentArray},
                       {"audioDuration", audioDuration},
                       {"isFinal", isFinal},
                       {"confirmedSpeakerIDs", confirmed},
                       {"speakerConfidence", confidence}};
}

DiarizationResult DiarizationResult::fromJson(const QJsonObject& object)
{
    DiarizationResult result;
    const QString id = json::requireString(object, "sessionID", kResultType);
    result.sessionID = QUuid::fromString(id);
    // QUuid::fromString answers malformed text with the null UUID, so null alone is ambiguous. It
    // is accepted only when the text itself is the all-zero UUID without braces; "abc" throws.
    if (result.sessionID.isNull() && id != QUuid().toString(QUuid::WithoutBraces))
        throw json::decodingError(QLatin1String(kResultType), QStringLiteral("sessionID"));
    for (const QJsonValue& value : json::requireArray(object, "segments", kResultType))
        result.segments.push_back(LabeledSegment::fromJson(value));
    result.audioDuration = json::requireNumber(object, "audioDuration", kResultType);
    result.isFinal = json::requireBool(object, "isFinal", kResultType);
    for (const QJsonValue& value : json::requireArray(object, "confirmedSpeakerIDs", kResultType)) {
        // Checked by hand because toString() turns a non-string into an empty string, which would
        // slip in as a speaker ID. Repeated IDs collapse in the set.
        if (!value.isString())
            throw json::decodingError(QLatin1String(kResultType), QStringLiteral("confirmedSpeakerIDs"));
        result.confirmedSpeakerIDs.insert(value.toString());
    }
    const QJsonObject confidence = json::requireObject(object, "speakerConfidence", kResultType);
    for (auto it = confidence.begin(); it != confidence.end(); ++it) {
        // toObject() would likewise turn a mistyped entry into an empty object, hiding which field
        // was wrong.
        if (!it.value().isObject())
            throw json::decodingError(QLatin1String(kResultType), QStringLiteral("speakerConfidence"));
        result.speakerConfidence.emplace(it.key(),
                                         NemotronSpeakerConfidence::Evidence::fromJson(it.value().toObject()));
    }
    return result;
}

} // namespace velm

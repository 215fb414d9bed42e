/*
 * Accumulates, per speaker slot, how long the slot was active, how high its probabilities were,
 * and which 0.4 s stretches stayed above a required score. Chunks enter through ingest(), either
 * directly or from captured maps through replay(), and update the slot totals, the run counters
 * and nextFrame, which marks the end of the audio already counted. The required score depends on
 * totals built by earlier frames, so chunks have to arrive in frame order. The results are read
 * per label through evidenceByLabel() and matched against speaker segments by
 * hasQualifyingWindow(). The JSON functions save and restore chunks and evidence, and throw on
 * values of the wrong type.
 */
#include "diarization/NemotronSpeakerConfidence.h"

#include "diarization/DiarizationResult.h"
#include "diarization/JsonFields.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr const char* kProbabilitiesType = "NemotronSpeakerProbabilities";
constexpr const char* kEvidenceType = "NemotronSpeakerConfidence.Evidence";

float requireFloat(const QJsonObject& object, const char* key, const char* type)
{
    return float(json::requireNumber(object, key, type));
}

} // namespace

// Frames are relative to the chunk, not to startFrame. fromJson() does not compare the counts with
// the array length, so the computed index is also checked against the real size.
std::optional<float> NemotronSpeakerProbabilities::probability(std::int64_t frame, std::int64_t speaker) const
{
    // This test also proves speakerCount is above zero, which the division in the next check
    // needs.
    if (frame < 0 || frame >= frameCount || speaker < 0 || speaker >= speakerCount)
        return std::nullopt;
    // The counts come from outside: guard the product before trusting it.
    if (frame > (std::numeric_limits<std::int64_t>::max() - speaker) / speakerCount)
        return std::nullopt;
    // Rows are frames: with 8 speakers, frame 2 and speaker 3 give index 2 * 8 + 3 = 19.
    const std::int64_t index = frame * speakerCount + speaker;
    if (index >= std::int64_t(probabilities.size()))
        return std::nullopt;
    return probabilities[std::size_t(index)];
}

QJsonObject NemotronSpeakerProbabilities::toJson() const
{
    QJsonArray values;
    for (float p : probabilities)
        values.append(double(p));
    return QJsonObject{{"startFrame", qint64(startFrame)},
                       {"frameCount", qint64(frameCount)},
                       {"speakerCount", qint64(speakerCount)},
                       {"frameSeconds", double(frameSeconds)},
                       {"probabilities", values}};
}

NemotronSpeakerProbabilities NemotronSpeakerProbabilities::fromJson(const QJsonObject& object)
{
    NemotronSpeakerProbabilities result;
    result.startFrame = json::requireInteger(object, "startFrame", kProbabilitiesType);
    result.frameCount = json::requireInteger(object, "frameCount", kProbabilitiesType);
    result.speakerCount = json::requireInteger(object, "speakerCount", kProbabilitiesType);
    result.frameSeconds = requireFloat(object, "frameSeconds", kProbabilitiesType);
    for (const QJsonValue& value : json::requireArray(object, "probabilities", kProbabilitiesType)) {
        if (!value.isDouble())
            throw json::decodingError(QLatin1String(kProbabilitiesType), QStringLiteral("probabilities"));
        result.probabilities.push_back(float(value.toDouble()));
    }
    return result;
}

bool speakerCoversAnyWindow(const std::vector<LabeledSegment>& segments, const QString& speaker,
                            const std::vector<std::pair<float, float>>& windows)
{
    // The slack absorbs float rounding: ingest() derives a window's start by subtracting 0.4 from
    // its end, while segment bounds come from dividing frame numbers by 100.
    constexpr float tolerance = NemotronSpeakerConfidence::kWindowTolerance;
    for (const auto& [start, end] : windows) {
        for (const LabeledSegment& segment : segments) {
            // One segment must hold the whole window; two adjoining segments of the same speaker
            // do not add up to a match.
            if (segment.speaker == speaker && start + tolerance >= segment.start && end - tolerance <= segment.end)
                return true;
        }
    }
    return false;
}

// Averages over active frames only, since ingest() adds to both sums together. Two active frames
// at 0.6 and 0.8 give 0.014 / 0.02 = 0.7.
std::optional<float> NemotronSpeakerConfidence::Evidence::meanActiveScore() const
{
    // The negated comparison also turns away NaN, besides zero and negative durations.
    if (!(activeSeconds > 0))
        return std::nullopt;
    // Rounding in the two running sums can push the quotient slightly past 1, hence the clamp.
    return std::clamp(probabilitySum / activeSeconds, 0.0f, 1.0f);
}

bool NemotronSpeakerConfidence::Evidence::hasQualifyingWindow(const std::vector<LabeledSegment>& segments,
                                                              const QString& speaker) const
{
    return speakerCoversAnyWindow(segments, speaker, qualifyingWindows);
}

// A readable summary that cannot be loaded back: it holds the mean in place of probabilitySum, and
// a mean of 0 also stands for a slot with no active speech. toJson() keeps the raw sums for
// restoring.
QVariantMap NemotronSpeakerConfidence::Evidence::diagnostics() const
{
    QVariantList windows;
    for (const auto& [start, end] : qualifyingWindows)
        windows.append(QVariant(QVariantList{QVariant(start), QVariant(end)}));
    return QVariantMap{{"activeSeconds", QVariant(activeSeconds)},
                       {"meanActiveScore", QVariant(meanActiveScore().value_or(0.0f))},
                       {"requiredScore", QVariant(requiredScore)},
                       {"qualifyingWindows", windows}};
}

QJsonObject NemotronSpeakerConfidence::Evidence::toJson() const
{
    QJsonArray windows;
    for (const auto& [start, end] : qualifyingWindows)
        windows.append(QJsonArray{double(start), double(end)});
    return QJsonObject{{"activeSeconds", double(activeSeconds)},
                       {"probabilitySum", double(probabilitySum)},
                       {"requiredScore", double(requiredScore)},
                       {"qualifyingWindows", windows}};
}

NemotronSpeakerConfidence::Evidence NemotronSpeakerConfidence::Evidence::fromJson(const QJsonObject& object)
{
    Evidence evidence;
    evidence.activeSeconds = requireFloat(object, "activeSeconds", kEvidenceType);
    evidence.probabilitySum = requireFloat(object, "probabilitySum", kEvidenceType);
    evidence.requiredScore = requireFloat(object, "requiredScore", kEvidenceType);
    for (const QJsonValue& value : json::requireArray(object, "qualifyingWindows", kEvidenceType)) {
        // toArray() yields an empty array for other types, so the shape checks can follow in a
        // single condition.
        const QJsonArray pair = value.toArray();
        if (!value.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            throw json::decodingError(QLatin1String(kEvidenceType), QStringLiteral("qualifyingWindows"));
        const float start = float(pair[0].toDouble());
        const float end = float(pair[1].toDouble());
        if (!(start <= end))
            throw json::decodingError(QLatin1String(kEvidenceType), QStringLiteral("qualifyingWindows"));
        evidence.qualifyingWindows.emplace_back(start, end);
    }
    return evidence;
}

// The bar rises with the amount of speech from others and with their share of the total. For 100 s
// active and 300 s of others, saturation is 1 and the result is 0.92 + 0.06 * 300 / 400 = 0.965;
// for 150 s and 150 s, saturation is 0.5 and the result is 0.935. The floor of 1 in the divisor
// avoids 0 / 0 before anyone has spoken.
float NemotronSpeakerConfidence::requiredScore(float activeSeconds, float otherSpeechSeconds)
{
    const float s = otherSpeechSeconds;
    const float saturation = std::min(s / kSaturationSeconds, 1.0f);
    return kBaseRequiredScore + kRequiredScoreRange * saturation * s / std::max(activeSeconds + s, 1.0f);
}

// The keys are the slot numbers as decimal text, the same labels the timeline gives its segments,
// so evidence and segments can be joined by label. The evidence is copied.
std::map<QString, NemotronSpeakerConfidence::Evidence> NemotronSpeakerConfidence::evidenceByLabel() const
{
    std::map<QString, Evidence> byLabel;
    for (int slot = 0; slot < kSlots; ++slot)
        byLabel.emplace(QString::number(slot), speakers[std::size_t(slot)]);
    return byLabel;
}

void NemotronConfidenceAccumulator::ingest(std::int64_t startFrame, const std::vector<float>& probabilities,
                                           float frameSeconds)
{
    using C = NemotronSpeakerConfidence;
    const auto n = std::int64_t(probabilities.size());
    // The comparison with kFrameSeconds is exact, so callers must pass the same float, 0.01f. The
    // values must also form whole rows of 8.
    if (frameSeconds != C::kFrameSeconds || n == 0 || n % C::kSlots != 0 || startFrame < 0)
        return;
    const std::int64_t frames = n / C::kSlots;
    // Keeps startFrame + frames, used for the window times and for nextFrame, from overflowing.
    if (startFrame > std::numeric_limits<std::int64_t>::max() - frames)
        return;
    // All values are checked before any state changes, so a bad value late in the chunk cannot
    // leave half of it counted.
    for (float p : probabilities) {
        if (!std::isfinite(p) || p < 0.0f || p > 1.0f)
            return;
    }

    if (confidence.nextFrame < startFrame)
        confidence.consecutiveFrames.fill(0); // a confident run never spans a gap
    // Skips the overlap with earlier chunks: with nextFrame at 100, a chunk of 20 frames from 90
    // starts at its frame 10 and moves nextFrame to 110.
    const std::int64_t first = std::max<std::int64_t>(confidence.nextFrame - startFrame, 0);
    if (first >= frames)
        return;

    for (std::int64_t f = first; f < frames; ++f) {
        // The totals are copied before the slots are updated, so all slots of a frame are judged
        // by the state before it. Reading them live would let slot 0's new time raise the bar for
        // slot 7 in the same frame.
        std::array<float, C::kSlots> active{};
        for (int j = 0; j < C::kSlots; ++j)
            active[std::size_t(j)] = confidence.speakers[std::size_t(j)].activeSeconds;
        // The window ends where this frame ends and covers the last 40 frames: absolute frame 39
        // gives 0.0 to 0.4.
        const float windowEnd = float(startFrame + f + 1) / 100.0f;
        const float windowStart = windowEnd - 0.4f;
        for (int j = 0; j < C::kSlots; ++j) {
            float others = 0;
            for (int k = 0; k < C::kSlots; ++k) {
                // Slots with less than 6 s of speech do not count as competing speakers, so brief
                // stray activity leaves the bar alone.
                if (k != j && active[std::size_t(k)] >= C::kEstablishedSpeakerSeconds)
                    others += active[std::size_t(k)];
            }
            C::Evidence& evidence = confidence.speakers[std::size_t(j)];
            const float required = C::requiredScore(active[std::size_t(j)], others);
            evidence.requiredScore = required;
            const float p = probabilities[std::size_t(f * C::kSlots + j)];
            // Activity needs more than 0.5, whereas a run continues at exactly the required score.
            if (p > C::kActivityThreshold) {
                evidence.activeSeconds += C::kFrameSeconds;
                evidence.probabilitySum += p * C::kFrameSeconds;
            }
            std::int64_t& run = confidence.consecutiveFrames[std::size_t(j)];
            if (p >= required) {
                ++run;
                if (run >= C::kQualifyingRun) {
                    auto& windows = evidence.qualifyingWindows;
                    // A continuing run slides its window forward instead of adding one per frame:
                    // frame 40 of a run from frame 0 replaces [0.00, 0.40] with [0.01, 0.41]. A
                    // run that has just reached 40 frames gets a new entry even if the previous
                    // window is close, so separate runs stay separate.
                    if (!windows.empty() && run != C::kQualifyingRun && windows.back().second >= windowStart) {
                        windows.back() = {windowStart, windowEnd};
                    } else {
                        windows.emplace_back(windowStart, windowEnd);
                        // Drops the oldest window, keeping the latest 32.
                        if (windows.size() > C::kWindowLimit)
                            windows.erase(windows.begin());
                    }
                }
            } else {
                run = 0;
            }
        }
    }
    confidence.nextFrame = startFrame + frames;
}

// Entries must be in ascending frame order, because ingest() skips frames that lie before
// nextFrame. Unusable entries are passed over and the rest still count.
void NemotronConfidenceAccumulator::replay(const QVariantList& evidence)
{
    // Checks the stored type because toLongLong() would also convert doubles and numeric text.
    const auto isInteger = [](const QVariant& v) {
        const int type = v.typeId();
        return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
               type == QMetaType::ULongLong || type == QMetaType::Long;
    };
    for (const QVariant& entry : evidence) {
        const QVariantMap chunk = entry.toMap();
        const QVariant start = chunk.value("startFrame");
        const QVariant count = chunk.value("frameCount");
        const QVariant speakers = chunk.value("numSpeakers");
        const QVariant seconds = chunk.value("frameSeconds");
        if (!isInteger(start) || !isInteger(count) || !isInteger(speakers) || seconds.typeId() != QMetaType::Double)
            continue;
        const qint64 frames = count.toLongLong();
        // The bound of 2^60 keeps 8 * frames below the 64-bit limit in the size check further
        // down.
        if (frames <= 0 || frames >= (qint64(1) << 60) || speakers.toLongLong() != 8 || seconds.toDouble() != 0.01)
            continue;
        std::vector<float> probabilities;
        const QVariant values = chunk.value("probabilities");
        // Accepts both a typed float list and a list of variants, the latter being what the
        // streaming channel captures.
        if (values.typeId() == qMetaTypeId<QList<float>>()) {
            const auto list = values.value<QList<float>>();
            probabilities.assign(list.begin(), list.end());
        } else if (values.typeId() == QMetaType::QVariantList) {
            bool usable = true;
            for (const QVariant& value : values.toList()) {
                if (value.typeId() != QMetaType::Float && value.typeId() != QMetaType::Double) {
                    usable = false;
                    break;
                }
                probabilities.push_back(value.toFloat());
            }
            if (!usable)
                continue;
        } else {
            continue;
        }
        if (qint64(probabilities.size()) != 8 * frames)
            continue;
        ingest(start.toLongLong(), probabilities, 0.01f);
    }
}

} // namespace velm

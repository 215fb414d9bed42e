// Diarization results and their encoded forms, event histories, errors.
#include "diarization/DiarizationDiagnostics.h"
#include "diarization/DiarizationError.h"
#include "diarization/DiarizationResult.h"
#include "diarization/TranscriptTimingRepair.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velm {
namespace {

// One speaker has a filled evidence record and the other a default one, so the round trip covers
// both a list of windows and an empty list. Values such as 0.9245f and 3.1f have no exact binary
// form and come back equal only if the encoding keeps enough digits.
DiarizationResult sampleResult()
{
    NemotronSpeakerConfidence::Evidence evidence{12.25f, 11.5f, 0.9245f, {{1.5f, 1.9f}, {3.25f, 3.65f}}};
    return DiarizationResult{QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
                             {{0.5f, 2.25f, "0"}, {2.25f, 3.1f, "1"}},
                             3.125,
                             true,
                             {"0", "1"},
                             {{"0", evidence}, {"1", NemotronSpeakerConfidence::Evidence{}}}};
}

/// Decoding the re-serialised text, not only the object, catches number forms.
QJsonObject throughText(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

TEST(DiarizationValuesTest, EveryEncodedFormRoundTrips)
{
    const DiarizationResult result = sampleResult();
    const QJsonObject encoded = result.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of the struct's fields. Comparing the whole list also makes the test fail when a key
    // is added.
    EXPECT_EQ(encoded.keys(), (QStringList{"audioDuration", "confirmedSpeakerIDs", "isFinal", "segments", "sessionID",
                                           "speakerConfidence"}));
    // QUuid::toString() gives lower case in braces by default, so the encoder has to produce this
    // bare upper-case form itself.
    EXPECT_EQ(encoded.value("sessionID").toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(DiarizationResult::fromJson(throughText(encoded)), result);

    // Two frames of 8 speakers need 2 × 8 = 16 values.
    const NemotronSpeakerProbabilities chunk{400, 2, 8, 0.01f, std::vector<float>(16, 0.125f)};
    const QJsonObject chunkJson = chunk.toJson();
    // The JSON form calls the count speakerCount, while the captured chunk maps given to
    // NemotronConfidenceAccumulator::replay call it numSpeakers. Keep the two key names apart when
    // changing either form.
    EXPECT_TRUE(chunkJson.contains("speakerCount"));
    EXPECT_FALSE(chunkJson.contains("numSpeakers"));
    EXPECT_EQ(NemotronSpeakerProbabilities::fromJson(throughText(chunkJson)), chunk);

    const TranscriptTimingRepair::Report report{9.5f, 21.75f, "accepted", 3};
    EXPECT_EQ(TranscriptTimingRepair::Report::fromJson(throughText(report.toJson())), report);

    // Neither bound is a round binary number. They pass through JSON text as decimals and must
    // land on the same floats again, as the comparison leaves no tolerance.
    const LabeledSegment segment{0.1f, 0.30000001f, "7"};
    EXPECT_EQ(LabeledSegment::fromJson(throughText(segment.toJson())), segment);
}

TEST(DiarizationValuesTest, MissingOrMistypedKeysFailDecoding)
{
    // Each case below changes one key of this valid object, so an exception can be put down to
    // that key.
    const QJsonObject good = sampleResult().toJson();
    struct Case {
        const char* key;
        QJsonValue value; // undefined: the key is removed
    };
    // The decoder must not convert between types: 1 is no boolean, "0" is no start time and the
    // number 1 is no speaker ID. Nested objects are held to the same rule, so a segment without a
    // speaker or evidence without its other keys fails the whole result. The last two cases have
    // all the evidence keys but a bad window: one runs backwards from 2.0 to 1.0, the other has a
    // single bound.
    const Case cases[] = {
        {"speakerConfidence", QJsonValue::Undefined},
        {"sessionID", QJsonValue::Undefined},
        {"sessionID", QStringLiteral("not a uuid")},
        {"segments", QStringLiteral("[]")},
        {"segments", QJsonArray{QJsonObject{{"start", 0}, {"end", 1}}}},
        {"segments", QJsonArray{QJsonObject{{"start", "0"}, {"end", 1}, {"speaker", "0"}}}},
        {"audioDuration", QJsonValue::Null},
        {"isFinal", 1},
        {"confirmedSpeakerIDs", QJsonArray{1}},
        {"speakerConfidence", QJsonObject{{"0", QJsonObject{{"activeSeconds", 1}}}}},
        {"speakerConfidence", QJsonObject{{"0", QJsonObject{{"activeSeconds", 1},
                                                            {"probabilitySum", 1},
                                                            {"requiredScore", 0.92},
                                                            {"qualifyingWindows", QJsonArray{QJsonArray{2.0, 1.0}}}}}}},
        {"speakerConfidence", QJsonObject{{"0", QJsonObject{{"activeSeconds", 1},
                                                            {"probabilitySum", 1},
                                                            {"requiredScore", 0.92},
                                                            {"qualifyingWindows", QJsonArray{QJsonArray{1.0}}}}}}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one broken key from hiding the effect of the next.
        QJsonObject broken = good;
        if (c.value.isUndefined())
            broken.remove(c.key);
        else
            broken.insert(c.key, c.value);
        EXPECT_THROW(DiarizationResult::fromJson(broken), DomainError) << c.key;
    }

    const QJsonObject report = TranscriptTimingRepair::Report{1, 2, "s", 1}.toJson();
    for (const char* key : {"start", "end", "status", "suspiciousSegments"}) {
        QJsonObject broken = report;
        broken.remove(key);
        EXPECT_THROW(TranscriptTimingRepair::Report::fromJson(broken), DomainError) << key;
    }
    // JSON has one number type, so 1.5 is a valid number there. The decoder has to refuse it for a
    // count instead of cutting it down to 1.
    QJsonObject fractional = report;
    fractional.insert("suspiciousSegments", 1.5);
    EXPECT_THROW(TranscriptTimingRepair::Report::fromJson(fractional), DomainError);

    QJsonObject chunk = NemotronSpeakerProbabilities{0, 1, 8, 0.01f, std::vector<float>(8, 0)}.toJson();
    chunk.insert("probabilities", QJsonArray{0.1, "x"});
    EXPECT_THROW(NemotronSpeakerProbabilities::fromJson(chunk), DomainError);
}

TEST(DiarizationValuesTest, NativeSegmentsAndTimestamps)
{
    // A null label from the native side becomes the text "Unknown", so a segment still has a
    // speaker name.
    EXPECT_EQ(LabeledSegment::fromNative(1, 2, nullptr).speaker, "Unknown");
    EXPECT_EQ(LabeledSegment::fromNative(1, 2, "3"), (LabeledSegment{1, 2, "3"}));
    // The duration is the plain difference, 4800 - 1600 = 3200, in the unit of the two fields;
    // nothing is converted to seconds.
    EXPECT_EQ((Timestamp{1600, 4800}).duration(), 3200.0f);
}

TEST(DiarizationValuesTest, EventHistoryTrimsInBursts)
{
    const auto events = [](int count) { return QList<QVariantMap>(count, QVariantMap{{"frame", 1}}); };
    DiarizationEventHistory history;
    // Exactly 10000 events are kept. One more cuts the list to the newest 5000 in one go, so a
    // long session pays for trimming once in about 5000 events and not on each append. totalCount
    // goes on counting what was dropped.
    history.append(events(10000));
    EXPECT_EQ(history.events.size(), 10000);
    history.append(events(1));
    EXPECT_EQ(history.events.size(), 5000);
    EXPECT_EQ(history.totalCount, 10001);

    // The fields are set by hand to a history that has already lost events: 7000 held out of 12000
    // seen. The export keeps the last 5000, so the first index is 7000 - 5000 = 2000, and
    // omittedCount is worked out from the total: 12000 - 5000 = 7000.
    DiarizationEventHistory exported;
    for (int i = 0; i < 7000; ++i)
        exported.events.append(QVariantMap{{"index", i}});
    exported.totalCount = 12000;
    const QVariantMap dictionary = exported.diagnosticDictionary();
    EXPECT_EQ(dictionary.value("events").toList().size(), 5000);
    EXPECT_EQ(dictionary.value("events").toList().front().toMap().value("index").toInt(), 2000);
    EXPECT_EQ(dictionary.value("omittedCount").toLongLong(), 7000);
    EXPECT_EQ(dictionary.value("totalCount").toLongLong(), 12000);
}

TEST(DiarizationValuesTest, BoundedEventsKeepTheNewest)
{
    const auto list = [](int count) {
        QVariantList events;
        for (int i = 0; i < count; ++i)
            events.append(QVariantMap{{"index", i}});
        return events;
    };
    const QVariantMap small = DiarizationDiagnostics::boundedEvents(list(3));
    EXPECT_EQ(small.value("omittedCount").toLongLong(), 0);
    EXPECT_EQ(small.value("events").toList().size(), 3);
    // One event over the limit of 5000 drops the oldest, index 0, so the list starts at index 1.
    const QVariantMap large = DiarizationDiagnostics::boundedEvents(list(5001));
    EXPECT_EQ(large.value("omittedCount").toLongLong(), 1);
    EXPECT_EQ(large.value("totalCount").toLongLong(), 5001);
    EXPECT_EQ(large.value("events").toList().front().toMap().value("index").toInt(), 1);

    const QVariantList segments = DiarizationDiagnostics::segmentDictionaries({{0.5f, 1.5f, "2"}});
    ASSERT_EQ(segments.size(), 1);
    // The times must stay floats inside the QVariant; widening them to double would change the
    // type that readers of the diagnostics get.
    EXPECT_EQ(segments[0].toMap().value("start").typeId(), QMetaType::Float);
    EXPECT_EQ(segments[0].toMap().value("speaker").toString(), "2");
}

TEST(DiarizationValuesTest, ErrorsCompareByCaseAndMessage)
{
    using E = DiarizationError;
    // Equality takes in the message as well as the kind, so two audio file errors with different
    // texts differ.
    EXPECT_EQ(E::invalidAudioFile("a"), E::invalidAudioFile("a"));
    EXPECT_FALSE(E::invalidAudioFile("a") == E::invalidAudioFile("b"));
    EXPECT_EQ(E::of(E::Kind::busy), E::of(E::Kind::busy));
    EXPECT_FALSE(E::of(E::Kind::busy) == E::of(E::Kind::notLoaded));
    EXPECT_EQ(E::invalidAudioFile("Unsupported PCM format").localizedDescription(),
              "Unable to read audio: Unsupported PCM format");
    EXPECT_EQ(E::of(E::Kind::invalidAudio).localizedDescription(),
              "Audio must contain finite, mono 16 kHz Float32 samples.");
    // message() gives back the bare text, without a prefix like the one localizedDescription()
    // puts before an audio file error.
    EXPECT_EQ(StreamingDiarizationError::incompatibleModel("Unable to load microphone VAD").message(),
              "Unable to load microphone VAD");
    EXPECT_EQ(StreamingDiarizationError::invalidAudio(), StreamingDiarizationError::invalidAudio());
}

} // namespace
} // namespace velm

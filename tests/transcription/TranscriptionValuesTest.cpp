/*
 * Covers the small values that pass between transcription steps: language codes, the share of
 * speech in a clip, live text and vocabulary swaps. The live-text tests set the public fields of a
 * RealtimeText and then call update, which compares with the state left by the previous update, so
 * the order of calls is part of what they check. The vocabulary tests use a simple word list in
 * place of a real vocabulary.
 */
#include "transcription/RealtimeText.h"
#include "transcription/VelmovocabCache.h"
#include "transcription/VoiceModelStageOutput.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// The match is exact and case-sensitive: "EN-uk" and "zh-tw" come back unchanged, as do other
// codes and an empty one.
TEST(ProviderLanguageCode, ShortensOnlyTheTwoRegionalCodes)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("en-UK"), QStringLiteral("en")},    {QStringLiteral("zh-TW"), QStringLiteral("zh")},
        {QStringLiteral("en"), QStringLiteral("en")},       {QStringLiteral("auto"), QStringLiteral("auto")},
        {QStringLiteral("de"), QStringLiteral("de")},       {QStringLiteral("EN-uk"), QStringLiteral("EN-uk")},
        {QStringLiteral("zh-tw"), QStringLiteral("zh-tw")}, {QString(), QString()},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(providerLanguageCode(code), expected) << code.toStdString();
}

TEST(SpeechFraction, ClipsRangesAndGatesNearlySilentClips)
{
    // Voiced samples divided by the clip length: 1600 / 16000 is 0.1. A range reaching outside the
    // clip is cut to it, one that ends before it starts counts as 0, and a clip of length 0 gives
    // 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(speechFraction({{0, 1600}}, 16000), 0.1f);
    EXPECT_FLOAT_EQ(speechFraction({{-5, 20000}}, 16000), 1.0f);
    EXPECT_FLOAT_EQ(speechFraction({{8000, 4000}}, 16000), 0.0f);
    EXPECT_FLOAT_EQ(speechFraction({{0, 1600}, {0, 1600}}, 16000), 0.2f); // overlaps count twice
    EXPECT_FLOAT_EQ(speechFraction({{0, 1600}}, 0), 0.0f);

    // 300 of 16000 samples is 0.01875 and counts as nearly silent; 320 is exactly 0.02 and does
    // not.
    EXPECT_TRUE(isNearlySilent(QList<VoicedRange>{{0, 300}}, 16000));
    EXPECT_FALSE(isNearlySilent(QList<VoicedRange>{{0, 320}}, 16000));
    // Without voice ranges nothing is known about the clip, so it must not be taken for silent. An
    // empty clip, below, is silent whatever its ranges say.
    EXPECT_FALSE(isNearlySilent(std::nullopt, 16000));
    EXPECT_TRUE(isNearlySilent(QList<VoicedRange>{{0, 320}}, 0));
}

TEST(VoiceModelStageOutput, EmptyOutputAndEvidenceEquality)
{
    const VoiceModelStageOutput empty;
    EXPECT_TRUE(empty.text.isEmpty());
    EXPECT_TRUE(empty.segments.isEmpty());
    EXPECT_EQ(empty.processingTime, 0);
    EXPECT_FALSE(empty.languageEvidence);

    LanguageEvidence a{{{QStringLiteral("en"), -0.1f}, {QStringLiteral("de"), -2.5f}}, QStringLiteral("en"), 0.9f};
    LanguageEvidence b = a;
    EXPECT_EQ(a, b);
    // Changes the value of an existing key and nothing else, so the comparison must look into the
    // map and not just at the chosen language.
    b.logProbs[QStringLiteral("de")] = -2.4f;
    EXPECT_NE(a, b);

    RecordingSegment segment{QStringLiteral("x"), 2.59f, 3.01f};
    EXPECT_FLOAT_EQ(segment.start, 2.59f) << "segment times keep their fractions";
}

// Leaves the times and other fields at their defaults; without a speaker the segment counts as not
// diarized.
RecordingSegment seg(const QString& text, std::optional<int> speaker = std::nullopt)
{
    RecordingSegment segment;
    segment.text = text;
    segment.speaker = speaker;
    return segment;
}

TEST(RealtimeText, JoinsConfirmedTextAndHypothesis)
{
    // One space is put between the parts only if neither brings its own and both have text, so the
    // first three rows all show "Hello world".
    const struct {
        QString confirmed;
        QString hypothesis;
        QString shown;
    } cases[] = {
        {QStringLiteral("Hello"), QStringLiteral("world"), QStringLiteral("Hello world")},
        {QStringLiteral("Hello "), QStringLiteral("world"), QStringLiteral("Hello world")},
        {QStringLiteral("Hello"), QStringLiteral(" world"), QStringLiteral("Hello world")},
        {QString(), QStringLiteral("world"), QStringLiteral("world")},
        {QStringLiteral("Hello"), QString(), QStringLiteral("Hello")},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so no update is compared with an earlier row.
        RealtimeText text;
        text.resultText = c.confirmed;
        text.preresultText = c.hypothesis;
        EXPECT_EQ(text.realtimeTranscript().first, c.shown);
        EXPECT_EQ(text.update().fullText, c.shown);
    }
}

TEST(RealtimeText, ReportsWhatChangedSinceTheLastUpdate)
{
    // One object runs through all the steps, so each row depends on the one before. "Hello"
    // extends "Hel" and its new part starts at 3. "Help" does not extend "Hello", so it counts as
    // a replacement from 0, although the first three letters agree.
    RealtimeText text;
    const struct {
        QString confirmed;
        RealtimeChangeType type;
        std::optional<qsizetype> index;
    } steps[] = {
        {QStringLiteral("Hel"), RealtimeChangeType::appended, 0},
        {QStringLiteral("Hello"), RealtimeChangeType::appended, 3},
        {QStringLiteral("Hello"), RealtimeChangeType::none, std::nullopt},
        {QStringLiteral("Help"), RealtimeChangeType::replaced, 0},
    };
    for (const auto& step : steps) {
        text.resultText = step.confirmed;
        const RealtimeTextState state = text.update();
        EXPECT_EQ(text.lastChangeType(), step.type) << step.confirmed.toStdString();
        EXPECT_EQ(state.newContentStartIndex, step.index) << step.confirmed.toStdString();
        EXPECT_EQ(state.confirmedText, step.confirmed);
    }
}

TEST(RealtimeText, ClearForgetsEverythingIncludingTextLockedBeforeADrop)
{
    RealtimeText text;
    text.preDropConfirmedText = QStringLiteral("said before the drop");
    text.resultText = QStringLiteral("later");
    text.preresultText = QStringLiteral("tail");
    text.resultTextSegments = {seg(QStringLiteral("later"))};
    // Makes "later" the remembered text, so that clearing has something to forget.
    text.update();
    EXPECT_EQ(text.clearAccumulated(), RealtimeTextState());
    EXPECT_TRUE(text.preDropConfirmedText.isEmpty());
    EXPECT_TRUE(text.resultTextSegments.isEmpty());
    // Had "later" still been remembered, "new" would be reported as replaced; appended at 0 shows
    // a true fresh start.
    text.resultText = QStringLiteral("new");
    EXPECT_EQ(text.update().newContentStartIndex, 0);
    EXPECT_EQ(text.lastChangeType(), RealtimeChangeType::appended);
}

TEST(RealtimeText, ConfirmedTextFromSegments)
{
    RealtimeText text;
    text.resultTextSegments = {seg(QStringLiteral("a")), seg(QStringLiteral("b"))};
    // Every segment brings a leading space, so the joined text starts with one.
    EXPECT_EQ(text.confirmedTextFromSegments(false), QStringLiteral(" a b"));
    EXPECT_EQ(text.confirmedTextFromSegments(true), QStringLiteral(" a b")) << "no speakers: as without diarization";

    // Speaker 0 is shown as "Me" and speaker 1 as "Speaker 2". Neighbours with the same speaker
    // share a heading, while the segment without a speaker opens a new one, even though its label
    // repeats the last.
    text.resultTextSegments = {seg(QStringLiteral("a"), 0), seg(QStringLiteral("b"), 0), seg(QStringLiteral("c"), 1),
                               seg(QStringLiteral("d"))};
    EXPECT_EQ(text.confirmedTextFromSegments(true),
              QStringLiteral("\n\n**Me**\na b\n\n**Speaker 2**\nc\n\n**Speaker 2**\nd"));
}

// Replaces whole words equal to a term, ignoring case.
class WordListVocabulary : public TextVocabulary {
public:
    explicit WordListVocabulary(QStringList terms) : m_terms(std::move(terms)) {}
    Correction correctWithSwaps(const QString& text, std::optional<int>) const override
    {
        Correction correction;
        // Splitting keeps empty parts, so joining with single spaces restores repeated spaces. A
        // word with punctuation attached does not match a term.
        QStringList words = text.split(QLatin1Char(' '));
        for (QString& word : words) {
            for (const QString& term : m_terms) {
                // A word already spelled like the term is no swap. The loop goes on after a match,
                // so with terms "Qt" and "QT" the word "qt" ends as "QT" with two swaps recorded.
                if (word.compare(term, Qt::CaseInsensitive) == 0 && word != term) {
                    // Must come before the assignment, because it records the old spelling.
                    correction.swaps.append({word, term});
                    word = term;
                }
            }
        }
        correction.text = words.join(QLatin1Char(' '));
        return correction;
    }

private:
    QStringList m_terms;
};

TEST(VelmovocabCache, BuildsOncePerTermListAndSwapsTextAndSegments)
{
    int builds = 0;
    // The factory counts its calls, which makes a cache hit visible: two requests with the same
    // list must leave the count at 1.
    VelmovocabCache cache([&builds](const QStringList& terms) {
        ++builds;
        return std::make_shared<WordListVocabulary>(terms);
    });
    const QStringList terms{QStringLiteral("Qt"), QStringLiteral("GitHub")};
    cache.vocabulary(terms);
    cache.vocabulary(terms);
    EXPECT_EQ(builds, 1);
    cache.vocabulary({QStringLiteral("GitHub"), QStringLiteral("Qt")});
    EXPECT_EQ(builds, 2) << "another order is another list";

    // Fills every optional field, so the checks below can tell what a swap keeps from what it
    // drops: times and words stay, but confidence, speaker and language come back empty.
    RecordingSegment segment = seg(QStringLiteral("push to github"), 1);
    segment.start = 1.25f;
    segment.end = 2.5f;
    segment.confidence = 0.5f;
    segment.language = QStringLiteral("en");
    segment.words = std::vector<RecordingWordTiming>{{QStringLiteral("push"), 1.25f, 1.5f}};
    const VelmovocabCache::Swapped swapped = cache.swapTerms(QStringLiteral("I use qt daily"), {segment}, terms);
    EXPECT_EQ(swapped.text, QStringLiteral("I use Qt daily"));
    ASSERT_EQ(swapped.segments.size(), 1);
    EXPECT_EQ(swapped.segments[0].text, QStringLiteral("push to GitHub"));
    EXPECT_FLOAT_EQ(swapped.segments[0].start, 1.25f);
    EXPECT_FLOAT_EQ(swapped.segments[0].end, 2.5f);
    EXPECT_EQ(swapped.segments[0].words, segment.words);
    EXPECT_FALSE(swapped.segments[0].confidence);
    EXPECT_FALSE(swapped.segments[0].speaker);
    EXPECT_FALSE(swapped.segments[0].language);

    // Empty text, segments and terms are valid input and give an empty result.
    const VelmovocabCache::Swapped empty = cache.swapTerms(QString(), {}, {});
    EXPECT_TRUE(empty.text.isEmpty());
    EXPECT_TRUE(empty.segments.isEmpty());
}

} // namespace
} // namespace velm

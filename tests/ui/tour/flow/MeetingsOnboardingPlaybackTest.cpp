/*
 * Plays the tour's sample meeting on a manual clock and checks what the view model shows at given
 * moments. Applying a step sets the scene and starts its timed work: transcript lines grow in
 * frames, the private notes are typed, and the summary goes from processing to ready. Later steps
 * build on what earlier ones left in the same view model, so the order of the apply calls matters.
 * Further tests cover stopping and releasing a playback, and the helpers that split lines into
 * frames and choose texts and language.
 */
#include "ui/tour/flow/MeetingsOnboardingPlayback.h"

#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/MeetingViewModel.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <unicode/brkiter.h>

namespace velm {
namespace {

using S = MeetingsOnboardingStep;

// The clock and the start time come before the playback, whose time function reads them. The texts
// use the same language as the playback, so they serve as the expected values.
struct PlaybackFixture {
    test::ManualScheduler clock;
    QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    MeetingsOnboardingPlayback playback{
        {clock, [this] { return start.addMSecs(qint64(clock.now() * 1000)); }, QStringLiteral("en")}};
    MeetingsTourTexts texts{QStringLiteral("en")};

    MeetingViewModel& vm() { return playback.vm(); }
    // Refers to the live session, so its content changes as the clock moves. A test that wants to
    // compare with an earlier state has to copy it.
    const std::vector<MeetingTranscriptSegment>& lines() { return vm().session().segments; }
};

TEST(MeetingsOnboardingPlayback, RecordRevealsTheTranscriptInOrderTwentyCharactersAtATime)
{
    PlaybackFixture f;
    f.playback.apply(S::record, true, false);
    EXPECT_EQ(f.vm().phase(), MeetingPhase::recording);
    ASSERT_EQ(f.lines().size(), 1u);
    // The first 20 characters are there before the clock has moved. Each frame delay then adds up
    // to 20 more, so the next check finds 40.
    EXPECT_EQ(f.lines()[0].text, f.texts.line(0).left(20));
    EXPECT_TRUE(f.playback.isSpeaking());
    EXPECT_TRUE(f.vm().session().privateNotes.isEmpty());

    f.clock.advance(MeetingsOnboardingPlayback::kFrameDelay);
    EXPECT_EQ(f.lines()[0].text, f.texts.line(0).left(40));

    // Every frame grows the last line or starts the next one, in order.
    qint64 lastId = 0;
    // Starts from the state just checked, the first line at 40 characters. After that a frame must
    // either lengthen the same line or begin the line with the next id, so a skipped line or a
    // frame without growth fails.
    qsizetype lastLength = 40;
    while (f.playback.isSpeaking() && f.lines().size() < 23) {
        f.clock.advance(MeetingsOnboardingPlayback::kFrameDelay);
        const auto& last = f.lines().back();
        ASSERT_TRUE(last.id == lastId ? last.text.size() > lastLength : last.id == lastId + 1);
        EXPECT_EQ(f.vm().revealedSegments(), int(f.lines().size()));
        lastId = last.id;
        lastLength = last.text.size();
    }
    f.clock.advance(60);
    ASSERT_EQ(f.lines().size(), 23u);
    EXPECT_EQ(f.lines().back().text, f.texts.line(22));
    EXPECT_FALSE(f.playback.isSpeaking());
    EXPECT_FALSE(f.playback.hasRunningTasks());
}

TEST(MeetingsOnboardingPlayback, NotesShowTheFirstLinesAndTypeThePrivateNotes)
{
    PlaybackFixture f;
    f.playback.apply(S::notes, true, false);
    EXPECT_EQ(f.lines().size(), 3u);
    EXPECT_TRUE(f.vm().session().privateNotes.isEmpty());
    f.clock.advance(MeetingsOnboardingPlayback::kNotesLead);
    // The first character appears exactly when the lead has passed. The transcript still stands at
    // its three opening lines then.
    EXPECT_EQ(f.vm().session().privateNotes, f.texts.privateNotes().left(1));
    EXPECT_EQ(f.lines().size(), 3u); // the reveal goes on at line 3 after 0.9 s
    f.clock.advance(30);
    EXPECT_EQ(f.vm().session().privateNotes, f.texts.privateNotes());
    EXPECT_GT(f.lines().size(), 3u);
}

TEST(MeetingsOnboardingPlayback, FromRecordToNotesTheRevealContinues)
{
    PlaybackFixture f;
    f.playback.apply(S::record, true, false);
    f.clock.advance(5 * MeetingsOnboardingPlayback::kFrameDelay);
    // A copy and not a reference, as both comparisons below need the state from before the change
    // of step.
    const auto revealed = f.lines();
    f.playback.apply(S::notes, true, false);
    // Applying notes neither resets the transcript nor cuts it to the three lines that a direct
    // start shows. One frame later it has grown again.
    EXPECT_EQ(f.lines(), revealed);
    f.clock.advance(MeetingsOnboardingPlayback::kFrameDelay);
    EXPECT_NE(f.lines(), revealed);
    EXPECT_FALSE(f.vm().session().privateNotes.isEmpty());
}

TEST(MeetingsOnboardingPlayback, ReduceMotionShowsEverythingAtOnce)
{
    PlaybackFixture f;
    // The last argument asks for reduced motion. The final state is set within the call, so no
    // clock movement is needed and no task is left running.
    f.playback.apply(S::notes, true, true);
    EXPECT_EQ(f.lines().size(), 23u);
    EXPECT_EQ(f.vm().session().privateNotes, f.texts.privateNotes());
    EXPECT_FALSE(f.playback.hasRunningTasks());
    EXPECT_TRUE(f.vm().windowTransitioning());

    f.playback.apply(S::summary, true, true);
    EXPECT_EQ(f.vm().phase(), MeetingPhase::review);
    // Ready at once, without the processing phase that the summary goes through when motion is on.
    EXPECT_EQ(f.vm().summaryStatus(), SummaryStatus::ready);
    EXPECT_EQ(f.vm().session().summaryBody, f.texts.defaultSummary());
}

TEST(MeetingsOnboardingPlayback, TheSummaryLandsAndTheTemplatePickerOpens)
{
    PlaybackFixture f;
    f.playback.apply(S::notes, true, false);
    f.clock.advance(3);
    f.playback.apply(S::end, true, false);
    f.playback.apply(S::summary, true, false);
    EXPECT_EQ(f.vm().phase(), MeetingPhase::review);
    // The summary first shows as processing and is ready within two seconds. The reveal has
    // stopped by then, although the notes step was left after three seconds.
    EXPECT_EQ(f.vm().summaryStatus(), SummaryStatus::processing);
    EXPECT_FALSE(f.playback.isSpeaking());
    f.clock.advance(2);
    EXPECT_EQ(f.vm().summaryStatus(), SummaryStatus::ready);
    EXPECT_EQ(f.vm().contentMode(), MeetingContentMode::summary);
    EXPECT_EQ(f.vm().session().summaryBody, f.texts.defaultSummary());
    ASSERT_TRUE(f.vm().reviewRecording());
    // The review has a recording to show, but its folder is not on the disk. Code that handles
    // this recording must not expect files there.
    EXPECT_FALSE(QFileInfo::exists(f.vm().reviewRecording()->folderPath));

    f.playback.apply(S::calendar, true, false);
    f.playback.apply(S::templates, true, false);
    EXPECT_TRUE(f.vm().presentationTemplatePickerOpen());
    EXPECT_EQ(f.vm().summaryStatus(), SummaryStatus::ready);
    // A copy of the session, taken so that the step back can be compared with it. Going back
    // closes the template picker but must keep the transcript and the summary.
    const auto review = f.vm().session();
    f.playback.apply(S::summary, true, false);
    EXPECT_FALSE(f.vm().presentationTemplatePickerOpen());
    EXPECT_EQ(f.vm().session().segments, review.segments);
    EXPECT_EQ(f.vm().session().summaryBody, review.summaryBody);
}

TEST(MeetingsOnboardingPlayback, TemplatesPickTheirSampleSummaries)
{
    const MeetingsTourTexts texts{QStringLiteral("en")};
    EXPECT_EQ(MeetingsOnboardingPlayback::sampleSummary(texts, QStringLiteral("starter.email-follow-up")),
              texts.emailSummary());
    EXPECT_EQ(MeetingsOnboardingPlayback::sampleSummary(texts, QStringLiteral("starter.action-items")),
              texts.actionItemsSummary());
    // An unknown template and no template at all both fall back to the default summary.
    EXPECT_EQ(MeetingsOnboardingPlayback::sampleSummary(texts, QStringLiteral("other")), texts.defaultSummary());
    EXPECT_EQ(MeetingsOnboardingPlayback::sampleSummary(texts, std::nullopt), texts.defaultSummary());
    EXPECT_TRUE(texts.actionItemsSummary().contains(texts.guestName() + QStringLiteral(": Book")));
}

TEST(MeetingsOnboardingPlayback, StopEndsAllMotionWithOrWithoutFreezing)
{
    // Both ways of stopping end the tasks and keep what is shown. They differ in the view model's
    // window transition flag, which follows freeze.
    for (const bool freeze : {false, true}) {
        SCOPED_TRACE(freeze);
        PlaybackFixture f;
        f.playback.apply(S::notes, true, false);
        f.clock.advance(1);
        ASSERT_TRUE(f.playback.hasRunningTasks());
        const auto shown = f.vm().session();
        f.playback.stop(freeze);
        EXPECT_FALSE(f.playback.isSpeaking());
        EXPECT_FALSE(f.playback.hasRunningTasks());
        EXPECT_EQ(f.vm().windowTransitioning(), freeze);
        // A minute is enough for the whole reveal in the other tests, so a task that survived the
        // stop would have changed the copied state.
        f.clock.advance(60);
        EXPECT_EQ(f.vm().session().segments, shown.segments);
        EXPECT_EQ(f.vm().session().privateNotes, shown.privateNotes);
    }
}

TEST(MeetingsOnboardingPlayback, ReleasedMidRevealLeavesTheClockQuiet)
{
    test::ManualScheduler clock;
    auto playback = std::make_unique<MeetingsOnboardingPlayback>(
        MeetingsOnboardingPlayback::Environment{clock, [] { return QDateTime::currentDateTime(); }, "en"});
    playback->apply(S::record, true, false);
    // The clock still exists and may hold frames due for the released playback. The test has no
    // expectation of its own: it fails if advancing the clock runs into the destroyed object.
    playback.reset();
    clock.advance(60);
}

TEST(MeetingsOnboardingPlayback, FramesGrowByTwentyCharacters)
{
    // 59 characters give frames of 20, 40 and 59. Each frame holds the text from its beginning,
    // and the last is the full line, not a remainder of 19.
    MeetingTranscriptSegment line{7, {1, QStringLiteral("Theo")}, 3, QString(59, QLatin1Char('a')), {}};
    const auto frames = MeetingsOnboardingPlayback::frames(line);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].text.size(), 20);
    EXPECT_EQ(frames[1].text.size(), 40);
    EXPECT_EQ(frames[2].text.size(), 59);
    EXPECT_EQ(frames[2].id, 7);
    // An empty line gives no frames at all, so code that uses the result must not assume a first
    // one.
    line.text.clear();
    EXPECT_TRUE(MeetingsOnboardingPlayback::frames(line).empty());
    // An exact multiple of 20 gives no extra frame: 40 characters make two, and a third would
    // repeat the second.
    line.text = QString(40, QLatin1Char('b'));
    EXPECT_EQ(MeetingsOnboardingPlayback::frames(line).size(), 2u);
}

TEST(MeetingsOnboardingPlayback, JapaneseChunksEndAtIcuWordEndsOrMarks)
{
    const QString text = QStringLiteral(u"金曜日のチームランチについて相談しましょう。最近みんなで出かけていないので、楽しみです！");
    const double duration = 4.6;
    const auto chunks = MeetingsOnboardingPlayback::japaneseRevealChunks(text, duration);
    ASSERT_FALSE(chunks.empty());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale("ja"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // ICU and QString both count in UTF-16 units, so a chunk's size can be used directly as a
    // boundary position in the ICU text.
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    words->setText(source);

    const QString marks = QStringLiteral(u"。！？!?、");
    double total = 0;
    qsizetype previous = 0;
    for (size_t k = 0; k < chunks.size(); ++k) {
        // Each chunk is the text from its beginning up to a point, paired with a delay. It must
        // therefore be a prefix of the text and longer than the chunk before it.
        const auto& [shown, delay] = chunks[k];
        SCOPED_TRACE(shown.toStdString());
        ASSERT_TRUE(text.startsWith(shown));
        ASSERT_GT(shown.size(), previous);
        const bool atMark = marks.contains(shown.back());
        const bool atEnd = shown.size() == text.size();
        // A chunk may end at a mark or at the end of the text after any number of characters.
        // Elsewhere it has to end at a word boundary and add at least 10 characters: after a chunk
        // of 12, the next such end is at 22 or later.
        if (!atMark && !atEnd) {
            EXPECT_TRUE(words->isBoundary(int32_t(shown.size())));
            EXPECT_GE(shown.size() - previous, 10);
        }
        previous = shown.size();
        total += delay;
    }
    EXPECT_EQ(chunks.back().first, text);
    // The delays together must fill at least the line's duration. The small allowance covers
    // rounding in the sum.
    EXPECT_GE(total, duration - 1e-9);
    EXPECT_TRUE(MeetingsOnboardingPlayback::japaneseRevealChunks(QString(), 3).empty());
}

TEST(MeetingsOnboardingPlayback, JapaneseRevealPlaysChunksOfEveryLine)
{
    test::ManualScheduler clock;
    MeetingsOnboardingPlayback playback({clock, [] { return QDateTime::currentDateTime(); }, "ja"});
    playback.apply(S::record, true, false);
    EXPECT_EQ(playback.vm().session().segments.size(), 1u);
    // Long enough for all 23 lines at the pace of the Japanese chunks, which follows the lines'
    // durations and not the fixed frame delay.
    clock.advance(200);
    EXPECT_EQ(playback.vm().session().segments.size(), 23u);
    EXPECT_FALSE(playback.isSpeaking());
}

TEST(MeetingsTourTexts, TheTourLanguageIsTheFirstShippedDesktopLanguage)
{
    // Accepts Japanese only as the bare "ja", so a match for "ja-JP" below needs the region to be
    // dropped first.
    const auto shipsJapanese = [](const QString& l) { return l == QStringLiteral("ja") || l.startsWith("en"); };
    const auto shipsEnglish = [](const QString& l) { return l.startsWith("en"); };
    // The desktop's order decides: German is not shipped, so Japanese wins over the English that
    // follows it.
    EXPECT_EQ(MeetingsTourTexts::tourLanguage({"de-DE", "ja-JP", "en-US"}, shipsJapanese), "ja");
    EXPECT_EQ(MeetingsTourTexts::tourLanguage({"de-DE", "ja-JP"}, shipsEnglish), "en");
    // The full form is accepted here, so the region is kept and written with an underscore. With
    // no match or an empty list the result is plain "en".
    EXPECT_EQ(MeetingsTourTexts::tourLanguage({"en-GB"}, shipsEnglish), "en_GB");
    EXPECT_EQ(MeetingsTourTexts::tourLanguage({}, shipsEnglish), "en");
    // Nothing but English ships today, and a language without a translation reads English.
    EXPECT_EQ(MeetingsTourTexts(QStringLiteral("fr")).line(1), MeetingsTourTexts(QStringLiteral("en")).line(1));
}

} // namespace
} // namespace velm

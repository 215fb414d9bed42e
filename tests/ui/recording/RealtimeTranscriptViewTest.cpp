// The live transcript as the user sees it over time: which words are in view
// after each streamed update, how high the area is, whether its top fades,
// the cursor, the light and dark text, reduced motion and what a screen
// reader reads. The scheduler's clock drives both the debounce and the reveal.
#include "ui/recording/RealtimeTranscriptView.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/recording/RecordingViewModel.h"

#include "../kit/ManualScheduler.h"
#include "ui/onboarding/ManualAnimationDriver.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace velm;

namespace {

struct RealtimeTranscriptViewTest : ::testing::Test {
    test::ManualScheduler scheduler;
    RecordingViewModel model;
    RealtimeTranscriptView area{model, scheduler};

    void SetUp() override
    {
        setMotionClockForTesting([this] { return scheduler.now(); });
        area.setReduceMotion(false);
        area.setFont(QFont(QStringLiteral("DejaVu Sans")));
        area.resize(360, 100);
        model.setRealtimeOutput(true);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
    }
    void TearDown() override { setMotionClockForTesting({}); }

    void stream(const QString& confirmed, const QString& hypothesis)
    {
        model.setRealtimeText(confirmed, hypothesis);
        scheduler.advance(RealtimeTranscriptView::kDebounceSeconds);
    }
    void advanceMs(double ms) { scheduler.advance(ms / 1000.0); }
};

QString words(int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list << QStringLiteral("transcribed%1").arg(i);
    return list.join(' ');
}

/// The largest alpha of the picture's row `y`.
int rowAlpha(const QImage& image, int y)
{
    int most = 0;
    for (int x = 0; x < image.width(); ++x)
        most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

// One dictation streamed into the area, step by step: after each update and
// each wait, the words in view and whether a reveal still runs. A tail of
// 11 characters takes 60 ms a character and settles 150 ms after its last.
TEST_F(RealtimeTranscriptViewTest, StreamedUpdatesRevealTheirWordsOverTime)
{
    enum class Kind { update, emptyUpdate, wait, newDictation };
    struct Step {
        const char* what;
        Kind kind;
        QString confirmed;
        QString hypothesis;
        double waitMs = 0;
        QString shown;
        bool revealing = false;
    };
    const QString hundred = QStringLiteral("Hello there generous ") + words(0, 100);
    const Step steps[] = {
        // A character is in view from its start (fading in from nothing).
        {"growing text, at arrival", Kind::update, "Hello ", "there", 0, "H", true},
        {"first character", Kind::wait, {}, {}, 1, "H", true},
        {"a word in", Kind::wait, {}, {}, 289, "Hello", true},
        {"all in", Kind::wait, {}, {}, 360, "Hello there", true},
        {"settled", Kind::wait, {}, {}, 161, "Hello there", false},
        {"the next word arrives", Kind::update, "Hello there ", "general", 0, "Hello there g", true},
        {"part of it in", Kind::wait, {}, {}, 130, "Hello there gen", true},
        // The running reveal is cut short; the same word count shows at once.
        {"a revised hypothesis", Kind::update, "Hello there ", "generous", 0, "Hello there generous", false},
        {"a word count that falls changes nothing", Kind::update, "Hello ", "", 0, "Hello there generous", false},
        {"a jump of 100 words shows at once", Kind::update, hundred, "", 0, hundred, false},
        {"an empty update clears at once", Kind::emptyUpdate, {}, {}, 0, "", false},
        {"words again", Kind::update, "", "Again", 0, "A", true},
        {"a new dictation starts empty", Kind::newDictation, {}, {}, 0, "", false},
        {"and reveals its own words", Kind::update, "", "Next", 0, "N", true},
        {"from the start", Kind::wait, {}, {}, 61, "Ne", true},
    };
    for (const bool reduced : {false, true}) {
        area.setReduceMotion(reduced);
        model.setRecordingState(RecordingState::complete);
        model.setRecordingState(RecordingState::initializing);
        model.setRecordingState(RecordingState::recording);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + (reduced ? " (reduced motion)" : ""));
            switch (step.kind) {
            case Kind::update: stream(step.confirmed, step.hypothesis); break;
            case Kind::emptyUpdate: model.setRealtimeText({}, {}); break;
            case Kind::wait: advanceMs(step.waitMs); break;
            case Kind::newDictation:
                model.setRecordingState(RecordingState::processing);
                model.setRecordingState(RecordingState::complete);
                model.setRecordingState(RecordingState::initializing);
                model.setRecordingState(RecordingState::recording);
                break;
            }
            // With reduced motion every update is in view the moment it is taken.
            const QString expected = reduced ? area.plainText() : step.shown;
            EXPECT_EQ(area.shownText().toStdString(), expected.toStdString());
            EXPECT_EQ(!area.animatingText().isEmpty(), step.revealing);
            if (reduced) {
                EXPECT_FALSE(area.isAnimating());
            }
        }
    }
}

TEST_F(RealtimeTranscriptViewTest, OnlyTheNewestUpdateOfABurstIsTakenAndTheTargetBeingRevealedIsNotRestarted)
{
    model.setRealtimeText("one", "");
    model.setRealtimeText("one two", "");
    model.setRealtimeText("one two three", "");
    advanceMs(49);
    EXPECT_EQ(area.plainText(), "");
    EXPECT_EQ(area.content().cursor, RealtimeCursor::waiting);
    advanceMs(1);
    EXPECT_EQ(area.animatingText(), "one two three");
    advanceMs(200);
    const QString partway = area.shownText();
    EXPECT_EQ(partway, "one ");
    // The same text again: the reveal goes on where it was.
    stream("one two ", "three");
    EXPECT_EQ(area.animatingText(), "one two three");
    EXPECT_EQ(area.shownText(), "one t");
    advanceMs(10000);
    EXPECT_EQ(area.stableText(), "one two three");
}

TEST_F(RealtimeTranscriptViewTest, MarkupIsTextAndTextWithoutSpacesIsOneWord)
{
    stream("", "<script>alert(1)</script> & more");
    advanceMs(10000);
    EXPECT_EQ(area.shownText(), "<script>alert(1)</script> & more");
    // Settled, the words are still drawn as they were revealed: as text.
    EXPECT_FALSE(area.content().settledHtml().contains("<script>"));
    EXPECT_TRUE(area.content().settledHtml().contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more"))
        << area.content().settledHtml().toStdString();
    model.setRealtimeText("", "");

    // A long transcript without spaces is one word: later updates replace it.
    stream(QString(20000, QChar(0x4E00)), "");
    advanceMs(10000);
    stream(QString(20001, QChar(0x4E00)), "");
    EXPECT_EQ(area.animatingText(), "");
    EXPECT_EQ(area.shownText().size(), 20001);
}

TEST_F(RealtimeTranscriptViewTest, TheCursorWaitsForSoundFollowsItThereafterAndGoesWhileProcessing)
{
    model.setLevels({});
    area.sampleAudioLevel();
    EXPECT_EQ(area.content().cursor, RealtimeCursor::waiting);

    std::vector<int> levels(100, 0);
    levels.back() = 15;
    model.setLevels(levels);
    area.sampleAudioLevel();
    EXPECT_DOUBLE_EQ(area.audioLevel(), 1.0);
    EXPECT_EQ(area.content().cursor, RealtimeCursor::waveform);

    model.setLevels(std::vector<int>(100, 0));
    area.sampleAudioLevel();
    EXPECT_DOUBLE_EQ(area.audioLevel(), 0.85); // falls by 15 % a tick
    EXPECT_EQ(area.content().cursor, RealtimeCursor::waveform);

    // Negative, huge and short lists stay within 0…1.
    for (const std::vector<int>& odd : {std::vector<int>{-50, -1}, std::vector<int>{1 << 30}, std::vector<int>{3}}) {
        model.setLevels(odd);
        area.sampleAudioLevel();
        EXPECT_GE(area.audioLevel(), 0.0);
        EXPECT_LE(area.audioLevel(), 1.0);
    }

    model.setRecordingState(RecordingState::processing);
    model.setRealtimeOutput(false);
    EXPECT_EQ(area.content().cursor, RealtimeCursor::none); // processing without text: nothing
}

// The area grows with its words and never shrinks while recording; at the cap
// its top 18 points fade; once the result is in it follows the result.
TEST_F(RealtimeTranscriptViewTest, TheAreaGrowsToItsCapFadesItsTopAndFollowsTheResultAfter)
{
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMinHeight);
    EXPECT_EQ(area.height(), int(RealtimeTranscriptView::kMinHeight) + 1); // the divider above
    std::optional<qreal> last;
    for (int count : {10, 40, 70, 100}) {
        stream(words(0, count), "");
        advanceMs(10000);
        EXPECT_GE(area.areaHeight(), last.value_or(RealtimeTranscriptView::kMinHeight)) << count;
        last = area.areaHeight();
    }
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMaxHeight);
    EXPECT_TRUE(area.topFades());

    // The fade: in the top band no pixel is more opaque than the mask lets
    // it be; below the band the words are drawn whole.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    area.render(&image);
    for (int y = 1; y <= int(RealtimeTranscriptView::kFadeHeight); ++y)
        EXPECT_LE(rowAlpha(image, y), 255 * y / RealtimeTranscriptView::kFadeHeight + 16) << "row " << y;
    int opaque = 0;
    for (int y = 40; y < image.height(); ++y)
        opaque = std::max(opaque, rowAlpha(image, y));
    EXPECT_GT(opaque, 200);

    // Fewer words later in the same dictation leave the area as high as it was.
    model.setRealtimeText("", "");
    stream("Short", "");
    advanceMs(10000);
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMaxHeight);

    stream("Short ", "words here");
    model.setRecordingState(RecordingState::processing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::finalizing);
    EXPECT_EQ(area.shownText(), "Short words here");
    model.setRealtimeText("ignored", "now");
    advanceMs(1000);
    EXPECT_EQ(area.shownText(), "Short words here");

    model.setResultText("Short words here.");
    model.setRecordingState(RecordingState::complete);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::completed);
    EXPECT_EQ(area.shownText(), "Short words here.");
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMinHeight);
    EXPECT_FALSE(area.topFades());

    // The next dictation starts afresh.
    model.setRecordingState(RecordingState::initializing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::inactive);
    EXPECT_LT(area.highWaterHeight(), RealtimeTranscriptView::kMinHeight);
    EXPECT_EQ(area.areaHeight(), RealtimeTranscriptView::kMinHeight);
    EXPECT_EQ(area.shownText(), "");
}

TEST_F(RealtimeTranscriptViewTest, TheWordsAreDarkOnLightAndLightOnDark)
{
    stream("Words", "");
    advanceMs(10000);
    for (const bool dark : {false, true}) {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        area.setPalette(palette);
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        area.render(&image);
        int inked = 0;
        int wrong = 0;
        for (int y = 2; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() < 250)
                    continue;
                ++inked;
                wrong += dark ? pixel.lightness() < 200 : pixel.lightness() > 55;
            }
        }
        EXPECT_GT(inked, 10) << dark;
        EXPECT_EQ(wrong, 0) << dark;
    }
}

TEST_F(RealtimeTranscriptViewTest, AScreenReaderReadsTheTranscriptAsItStands)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "");
    stream("Hello ", "there");
    // The whole words at once, not the characters the reveal has reached.
    EXPECT_EQ(area.shownText(), "H");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Hello there");
    model.setResultText("Hello there.");
    model.setRecordingState(RecordingState::processing);
    model.setRecordingState(RecordingState::complete);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Hello there.");
}

TEST_F(RealtimeTranscriptViewTest, AFileTranscriptionResetsTheAreaAtProcessing)
{
    stream("from a file", "");
    model.setDictationFromFile(true);
    model.setRecordingState(RecordingState::processing);
    EXPECT_EQ(model.realtimePhase(), RealtimePhase::inactive);
    EXPECT_EQ(area.plainText(), "");
}

// A word added at the end repaints the area from its line down: the lines
// above it stay as they were on screen.
TEST_F(RealtimeTranscriptViewTest, AWordAddedRepaintsFromItsLineDown)
{
    struct PaintRecorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    area.installEventFilter(&recorder);
    area.show();
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.painted.isEmpty(); }));
    // Five lines of three words (the font is pinned); the next word joins
    // the fifth line, so the area keeps its height.
    stream(words(0, 13), "");
    advanceMs(10000);
    recorder.painted = QRegion();
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.painted.isEmpty(); }));
    const qreal height = area.areaHeight();

    recorder.painted = QRegion();
    stream(words(0, 14), "");
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.painted.isEmpty(); }));
    ASSERT_EQ(area.areaHeight(), height) << "the word took a line of its own";
    EXPECT_GT(recorder.painted.boundingRect().top(), 40) << "the lines above it were repainted";
    advanceMs(10000);
    EXPECT_TRUE(area.shownText().endsWith(QStringLiteral("transcribed13")));
}

// While words are revealed the area repaints at most 20 times a second, the
// bars' changes in the same frames; once nothing moves no frame runs and
// nothing is repainted.
TEST_F(RealtimeTranscriptViewTest, TheRevealRepaintsAtABoundedRateAndNothingOnceItEnds)
{
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } paints;
    test::ManualAnimationDriver frames;
    area.installEventFilter(&paints);
    area.show();
    ASSERT_TRUE(test::waitUntil([&] { return paints.count > 0; }));
    const auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // A voice: the bars follow it, a little differently at each sample.
    const auto speak = [&](int sample) {
        std::vector<int> levels(100, 10);
        levels.back() = 10 + sample % 5;
        model.setLevels(levels);
        area.sampleAudioLevel();
    };
    speak(0);
    stream("", words(0, 4));
    const DisplayTicker* ticker = area.findChild<DisplayTicker*>();
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(area.isAnimating());
    flush();
    paints.count = 0;
    // One second of it in frames of 16 ms, a level every 48 ms, each
    // painted before the next.
    for (int ms = 16; ms <= 1008; ms += 16) {
        advanceMs(16);
        frames.advanceBy(16);
        flush();
        if (ms % 48 == 0) {
            speak(ms / 48);
            flush();
        }
    }
    EXPECT_TRUE(area.isAnimating()) << "the reveal ended within its first second";
    EXPECT_GT(area.revealedCharacters(), 20);
    EXPECT_LE(paints.count, 24);
    EXPECT_GE(paints.count, 10);

    // The reveal over, the bars still following the voice.
    advanceMs(10000);
    frames.advanceBy(100);
    flush();
    ASSERT_FALSE(area.isAnimating());
    EXPECT_EQ(ticker->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(area.shownText(), words(0, 4));
    paints.count = 0;
    frames.advanceBy(1000);
    flush();
    EXPECT_EQ(paints.count, 0);
}

// A frame repaints only part of the area: the words coming into view look
// there as they do when the whole area is painted.
TEST_F(RealtimeTranscriptViewTest, APartialRepaintDrawsTheRevealAsAWholeOneDoes)
{
    area.resize(360, 200);
    stream(words(0, 9), "");
    advanceMs(10000);
    stream(words(0, 9) + QLatin1Char(' '), words(9, 4));
    advanceMs(500);
    ASSERT_GT(area.revealedCharacters(), 0);
    ASSERT_LT(area.revealedCharacters(), area.animatingText().size());
    const auto paint = [&](const QRegion& region) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // The region's top left goes where the target point says.
        area.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return image;
    };
    const QImage whole = paint(QRegion(area.rect()));
    // Strips across and down the area, thinner than a line.
    std::vector<QRect> parts;
    for (int y = 0; y < area.height(); y += 7)
        parts.emplace_back(0, y, area.width(), 7);
    for (int x = 0; x < area.width(); x += 30)
        parts.emplace_back(x, 0, 30, area.height());
    for (const QRect& part : parts) {
        const QImage partial = paint(QRegion(part));
        EXPECT_TRUE(partial.copy(part) == whole.copy(part)) << part.x() << "," << part.y();
    }
}

// Words coming after a pause start to fade in at the next display frame,
// not at the next of the slower frames the waiting cursor blinks at; words
// that follow them keep the frames' pace.
TEST_F(RealtimeTranscriptViewTest, WordsAfterAPauseShowAtTheNextDisplayFrame)
{
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } paints;
    test::ManualAnimationDriver frames;
    area.installEventFilter(&paints);
    area.show();
    ASSERT_TRUE(test::waitUntil([&] { return paints.count > 0; }));
    const auto flush = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    model.setLevels({});
    area.sampleAudioLevel();
    ASSERT_EQ(area.content().cursor, RealtimeCursor::waiting);
    ASSERT_TRUE(area.isAnimating());
    // A frame of the blinking cursor, then the words.
    paints.count = 0;
    for (int i = 0; i < 6 && paints.count == 0; ++i) {
        advanceMs(16);
        frames.advanceBy(16);
        flush();
    }
    ASSERT_GT(paints.count, 0);
    stream("", "ok");
    flush();
    paints.count = 0;
    advanceMs(16);
    frames.advanceBy(16);
    flush();
    EXPECT_GT(paints.count, 0);
    EXPECT_GT(area.revealedCharacters(), 0);

    // The next word half a second later, the first one's reveal over, just
    // after a frame was painted: the next frame comes at the frames' pace.
    for (int i = 0; i < 30; ++i) {
        advanceMs(16);
        frames.advanceBy(16);
        flush();
    }
    ASSERT_TRUE(area.animatingText().isEmpty());
    for (int i = 0; i < 6; ++i) {
        paints.count = 0;
        advanceMs(16);
        frames.advanceBy(16);
        flush();
        if (paints.count > 0)
            break;
    }
    ASSERT_GT(paints.count, 0);
    stream("ok ", "then");
    flush();
    paints.count = 0;
    advanceMs(16);
    frames.advanceBy(16);
    flush();
    EXPECT_EQ(paints.count, 0) << "a frame out of pace while words stream";
}

// On the real timers and Qt's own animation clock: while words fade in, the
// main thread wakes about once per painted frame, not for the display's
// frames between them.
TEST(RealtimeTranscriptViewFrames, TheRevealWakesTheThreadOncePerPaintedFrame)
{
    RecordingViewModel model;
    RealtimeTranscriptView live(model, DelayScheduler::qtTimers());
    live.setReduceMotion(false);
    live.setFont(QFont(QStringLiteral("DejaVu Sans")));
    live.resize(360, 100);
    model.setRealtimeOutput(true);
    model.setRecordingState(RecordingState::initializing);
    model.setRecordingState(RecordingState::recording);
    // A steady voice: the bars follow it and stand still, so only the reveal moves.
    model.setLevels(std::vector<int>(100, 10));
    struct Counter : QObject {
        QObject* levelTimer = nullptr;
        QObject* view = nullptr;
        int wakes = 0;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Timer && watched != levelTimer)
                ++wakes;
            if (event->type() == QEvent::Paint && watched == view)
                ++paints;
            return false;
        }
    } counter;
    counter.view = &live;
    live.show();
    const QList<QTimer*> timers = live.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    counter.levelTimer = timers.front();
    ASSERT_TRUE(test::waitUntil([&] { return live.everHadAudio(); }));
    model.setLevels(std::vector<int>(100, 11));
    ASSERT_TRUE(test::waitUntil([&] { return !live.isAnimating(); }));
    qApp->installEventFilter(&counter);
    model.setRealtimeText(QString(), words(0, 3));
    ASSERT_TRUE(test::waitUntil([&] { return live.isAnimating(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !live.isAnimating(); }));
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(live.shownText(), words(0, 3));
    ASSERT_GE(counter.paints, 3);
    // The debounce, the reveal's end and the frame after the pause beside the frames.
    EXPECT_LE(counter.wakes, counter.paints * 3 / 2 + 4) << counter.paints << " paints";
}

/*
 * Exercises the bar that plays one recording, first as pure layout arithmetic and then as live
 * widgets that share one playback manager. The fixture tests make a recording, show a bar in
 * m_window and wait until its audio is loaded before they play, click or drag. Tests move the
 * player's clock with m_player.advance(), and the manager and the bar may follow a little later,
 * so many results are awaited with waitUntil instead of being read at once. The manager holds one
 * recording at a time, so a second bar that loads its own takes playback away from the first.
 */
#include "ui/history/RecordingPlaybackView.h"

#include "HistoryTestFixture.h"
#include "audio/WavFile.h"
#include "history/WaveformDataProvider.h"
#include "ui/history/PlaybackButtonView.h"
#include "ui/history/RecordingWaveformView.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace velm {
namespace {

// Bars are created with m_window as parent, so Qt deletes them along with it and a test must not
// keep a bar pointer beyond the fixture.
class RecordingPlaybackViewTest : public test::HistoryFixture {
protected:
    /// A recording with `seconds` of tone, or with no audio file at 0.
    Recording recordingWithAudio(const QString& name, double seconds)
    {
        // The folder is made even at 0 seconds, so the missing-file case has an existing folder
        // that merely lacks output.wav.
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        if (seconds > 0) {
            std::vector<float> samples(std::size_t(seconds * 16000));
            // Loudness steps through 0.3, 0.6 and 0.9 from one second to the next and then starts
            // over, which makes the waveform uneven without a sample passing 1. Sample 40000 lies
            // in second 2 and so gets the factor 3.
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.3f * float(std::sin(double(i) * 0.05)) * float(1 + (i / 16000) % 3);
            // A function that returns a value cannot use the ASSERT macros, which return nothing,
            // so a failed write is recorded here and the test runs on.
            EXPECT_TRUE(writeWavFile(samples, QDir(folder).filePath("output.wav"), WavFileOperation::create));
        }
        Recording recording;
        recording.folderPath = folder;
        // The fresh id is what tells recordings apart later, whatever their length or content.
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        return recording;
    }
    /// A bar 400 points wide on screen, loaded into the manager.
    RecordingPlaybackView* showBar(const Recording& recording)
    {
        auto* view = new RecordingPlaybackView(m_playback, m_waveforms, recording, {}, &m_window);
        view->setGeometry(0, 0, 400, view->sizeHint().height());
        view->show();
        m_window.resize(420, 60);
        m_window.show();
        // Loading is asynchronous. Both conditions are needed: the manager must point at this
        // bar's recording and must also have a player, or a following play or scrub would come too
        // early.
        EXPECT_TRUE(test::waitUntil([&] { return view->holdsOwnRecording() && m_playback.hasPlayer(); }, 20000));
        return view;
    }
    // Needs a loaded recording, so showBar comes first. A failed ASSERT in here leaves only this
    // helper, not the test that called it.
    void playFrom(float seconds)
    {
        test::finish(m_playback.play(seconds));
        ASSERT_TRUE(m_playback.playbackActive());
    }

    // Members are destroyed in reverse order, so m_window goes first and takes its bars with it
    // while the m_waveforms they were given is still alive. Swapping these two lines would turn
    // that round.
    WaveformDataProvider m_waveforms;
    QWidget m_window;
};

TEST(RecordingPlaybackViewLayoutTest, WidthsBarsAndLabels)
{
    // The label and the waveform share what is left of the width: 47 + 25 + 306 = 378 here, and
    // the other 22 points are spacing. Half of 99 bars is 49.5, which rounds down to 49 played
    // bars.
    const auto bar = RecordingPlaybackView::layoutFor(400, 120, 0.5, {});
    EXPECT_EQ(bar.fixedLeading, 47);
    EXPECT_EQ(bar.labelWidth, 25);
    EXPECT_EQ(bar.waveformWidth, 306);
    EXPECT_EQ(bar.barCount, 99);
    EXPECT_EQ(bar.playedBars, 49);
    EXPECT_EQ(bar.overlayWidth, 195);

    struct Case {
        double duration;
        const char* label;
        double labelWidth;
    };
    // Durations are cut to whole seconds, so 599.9 stays at 9:59. Minutes run on past an hour, as
    // 3725 = 62 * 60 + 5 shows, and a negative length reads as zero. The fifth character at ten
    // minutes widens the label from 25 to 35.
    for (const Case& entry : {Case{599.9, "9:59", 25}, Case{600, "10:00", 35}, Case{3725, "62:05", 35},
                              Case{0, "0:00", 25}, Case{-1, "0:00", 25}}) {
        EXPECT_EQ(RecordingPlaybackView::durationText(entry.duration), QString::fromLatin1(entry.label));
        EXPECT_EQ(RecordingPlaybackView::layoutFor(400, entry.duration, 0, {}).labelWidth, entry.labelWidth);
    }
    // The 10 points the wider label gains are taken from the waveform: 306 - 10 = 296.
    EXPECT_EQ(RecordingPlaybackView::layoutFor(400, 600, 0, {}).waveformWidth, 296);
    EXPECT_EQ(RecordingWaveformView::barCountFor(50), 20);
    // The played bars are those below progress * count, here 0.5 * 100 = 50, so index 49 is the
    // last one.
    EXPECT_TRUE(RecordingWaveformView::isBarPlayed(49, 100, 0.5));
    EXPECT_FALSE(RecordingWaveformView::isBarPlayed(50, 100, 0.5));
    EXPECT_EQ(RecordingPlaybackView::layoutFor(400, 120, 7.0, {}).progress, 1.0);
}

TEST_F(RecordingPlaybackViewTest, PlayingToTheEndPlaysTheLastSecondThenRewinds)
{
    const Recording recording = recordingWithAudio("end", 120);
    auto* view = showBar(recording);
    EXPECT_EQ(view->labelText(), QStringLiteral("2:00"));
    playFrom(119);
    m_player.advance(0.5);
    ASSERT_TRUE(test::waitUntil([&] { return m_playback.playbackTime() >= 119.5; }));
    EXPECT_TRUE(m_playback.playbackActive()) << "the last hundredth is heard";
    EXPECT_FALSE(view->isRewinding());
    EXPECT_TRUE(view->isActive());

    // 119.5 + 1 lies past the 120 seconds of audio, so this step reaches the end.
    m_player.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !m_playback.playbackActive(); }));
    // The manager is back at 0 at once, while the bar stays active until its own rewind animation
    // has run out.
    EXPECT_TRUE(view->isRewinding());
    EXPECT_EQ(m_playback.playbackTime(), 0);
    EXPECT_EQ(m_player.currentTime(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isActive(); }));
    EXPECT_EQ(view->currentLayout().progress, 0);
}

TEST_F(RecordingPlaybackViewTest, ScrubbingSeeksPausesAtTheStartAndRewindsPastTheEnd)
{
    const Recording recording = recordingWithAudio("scrub", 60);
    auto* view = showBar(recording);
    RecordingWaveformView* waveform = view->waveform();
    const int middle = waveform->width() / 2;

    // A click while paused at 0 seeks there and stays paused, overlay shown.
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(middle, 15));
    EXPECT_TRUE(view->isDragging());
    EXPECT_TRUE(view->isActive());
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(middle, 15));
    EXPECT_FALSE(view->isDragging());
    // At about 306 points for 60 seconds one point is worth roughly 0.196 seconds, so the
    // tolerance of 0.2 allows for one point of rounding.
    EXPECT_NEAR(m_playback.playbackTime(), 30, 0.2);
    EXPECT_NEAR(m_player.currentTime(), 30, 0.2);
    EXPECT_FALSE(m_playback.playbackActive());
    EXPECT_TRUE(view->isActive());

    // While playing, a scrub to the leading edge pauses and fades out.
    playFrom(float(m_playback.playbackTime()));
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(middle, 15));
    // A position left of the waveform is clamped to progress 0. The manager is told on release,
    // not during the drag.
    QTest::mouseMove(waveform, QPoint(-30, 15));
    EXPECT_EQ(view->currentLayout().progress, 0);
    EXPECT_TRUE(m_playback.playbackActive()) << "the player plays on during a scrub";
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(-30, 15));
    EXPECT_FALSE(m_playback.playbackActive());
    EXPECT_TRUE(view->isFadingOut());
    ASSERT_TRUE(test::waitUntil([&] { return !view->isFadingOut(); }));
    EXPECT_EQ(m_playback.playbackTime(), 0);
    // The opacity is back at 1 once the fade is over, so the next overlay does not start out
    // invisible.
    EXPECT_EQ(view->overlayOpacity(), 1);
    EXPECT_FALSE(view->isActive());

    // Released beyond the trailing edge: paused and rewound.
    playFrom(10);
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(middle, 15));
    // There is no move event in between, so the release position alone has to decide the outcome.
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(waveform->width() + 40, 15));
    EXPECT_FALSE(m_playback.playbackActive());
    EXPECT_TRUE(view->isRewinding());
    EXPECT_EQ(m_playback.playbackTime(), 0);
}

TEST_F(RecordingPlaybackViewTest, ABarShowsOnlyItsOwnRecordingsPlayback)
{
    const Recording first = recordingWithAudio("first", 30);
    const Recording second = recordingWithAudio("second", 12);
    auto* firstBar = showBar(first);
    playFrom(10);
    EXPECT_TRUE(firstBar->isActive());
    EXPECT_TRUE(firstBar->button()->showsPause());

    auto* secondBar = new RecordingPlaybackView(m_playback, m_waveforms, second, {}, &m_window);
    secondBar->setGeometry(0, 40, 400, secondBar->sizeHint().height());
    secondBar->show();
    // Loading the second recording replaces the first in the shared manager, and with it ends the
    // playback that ran from 10.
    ASSERT_TRUE(test::waitUntil([&] { return secondBar->holdsOwnRecording() && m_playback.hasPlayer(); }, 20000));
    EXPECT_EQ(secondBar->labelText(), QStringLiteral("0:12"));
    EXPECT_FALSE(firstBar->isActive());
    EXPECT_FALSE(firstBar->button()->showsPause());
    EXPECT_EQ(firstBar->currentLayout().progress, 0);
    EXPECT_EQ(firstBar->labelText(), QStringLiteral("0:30")) << "its own length, not the loaded one";

    // Its button loads its own recording back and plays it.
    firstBar->togglePlayback();
    ASSERT_TRUE(test::waitUntil([&] { return firstBar->holdsOwnRecording() && m_playback.playbackActive(); }, 20000));
    EXPECT_FALSE(secondBar->isActive());
    m_playback.pause();
}

TEST_F(RecordingPlaybackViewTest, TheButtonTurnsBetweenPlayAndPause)
{
    auto* view = showBar(recordingWithAudio("button", 20));
    PlaybackButtonView* button = view->button();
    EXPECT_EQ(button->playOpacity(), 1);
    EXPECT_EQ(button->pauseOpacity(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return m_playback.playbackActive(); }));
    EXPECT_TRUE(button->showsPause());
    // A hidden pause symbol rests at -90, so this is the first frame of the turn;
    // finishAnimation() then jumps to the end state without waiting for real time.
    EXPECT_EQ(button->pauseRotation(), -90) << "the pause symbol turns in from a quarter";
    button->finishAnimation();
    EXPECT_EQ(button->playOpacity(), 0);
    EXPECT_EQ(button->playRotation(), 90);
    EXPECT_EQ(button->pauseOpacity(), 1);
    EXPECT_EQ(button->pauseRotation(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(m_playback.playbackActive());
    button->finishAnimation();
    EXPECT_EQ(button->playOpacity(), 1);
    EXPECT_EQ(button->pauseRotation(), -90);
}

TEST_F(RecordingPlaybackViewTest, AMissingFileShowsZeroAndLowBars)
{
    const Recording recording = recordingWithAudio("missing", 0);
    auto* view = new RecordingPlaybackView(m_playback, m_waveforms, recording, {}, &m_window);
    view->setGeometry(0, 0, 400, view->sizeHint().height());
    view->waveform()->setAnimatesHeights(false);
    m_window.show();
    view->show();
    // With no file to play, the wait is for the amplitudes and not for a player as in showBar.
    ASSERT_TRUE(test::waitUntil([&] { return !view->waveform()->amplitudes().isEmpty(); }));
    EXPECT_EQ(view->labelText(), QStringLiteral("0:00"));
    // 99 is the bar count of a 400 point bar with a four-character label, as in the layout test.
    EXPECT_EQ(view->waveform()->amplitudes(), QList<float>(99, WaveformDataProvider::kUnreadableAmplitude));
    EXPECT_FALSE(view->isActive());
}

} // namespace
} // namespace velm

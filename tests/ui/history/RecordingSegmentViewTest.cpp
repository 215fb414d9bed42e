/*
 * Exercises the list of transcript blocks shown for a recording: its labels, playing from a tapped
 * block, marking the block and piece being heard, and scrolling to it. Tests build blocks with
 * known times, hand them to a view and then drive either the view or the shared playback manager.
 * A tap goes from the view to the manager, which loads the audio asynchronously, and the playing
 * position comes back to the view as a block index and a piece index. Because loading takes time,
 * tests wait for the manager's state first and the view's marks after that.
 */
#include "ui/history/RecordingSegmentView.h"

#include "HistoryTestFixture.h"
#include "audio/WavFile.h"
#include "ui/dialogs/SpeakerEditorModal.h"
#include "ui/history/SegmentRow.h"
#include "ui/text/HighlightedText.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace velm {
namespace {

// The helpers make data only. Each test builds its own views, because ownership differs: some live
// on the stack, some belong to a window or scroll area, and some are deleted by hand in the middle
// of a load.
class RecordingSegmentViewTest : public test::HistoryFixture {
protected:
    /// A recording with `seconds` of tone in its folder.
    Recording recordingWithAudio(const QString& name, double seconds)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        std::vector<float> samples(std::size_t(seconds * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.2f * float(std::sin(double(i) * 0.1));
        // A failed write is recorded without stopping, since ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(writeWavFile(samples, QDir(folder).filePath("output.wav"), WavFileOperation::create));
        Recording recording;
        recording.folderPath = folder;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        return recording;
    }
    // Splits the block into pieces of equal length. With start 1.5, end 2.5 and two pieces the
    // step is 0.5, giving 1.5 to 2.0 and 2.0 to 2.5. The value of pieces must be at least 1, as it
    // is the divisor.
    static HistorySegment block(float start, float end, std::optional<qint64> speaker, int pieces = 1)
    {
        HistorySegment segment;
        segment.id = QUuid::createUuid();
        segment.start = start;
        segment.end = end;
        segment.speaker = speaker;
        const float step = (end - start) / float(pieces);
        for (int i = 0; i < pieces; ++i) {
            RecordingSegment piece;
            // The leading blank is deliberate input: the label test checks that rows strip it and
            // put a single separator between pieces.
            piece.text = QStringLiteral(" piece %1").arg(i);
            piece.start = start + step * float(i);
            piece.end = start + step * float(i + 1);
            piece.speaker = speaker;
            segment.segments.push_back(piece);
            segment.text += piece.text;
        }
        return segment;
    }
    // Sets just the two colour roles that tell a light window from a dark one; the other roles
    // keep their defaults.
    static QPalette paletteOf(bool dark)
    {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        return palette;
    }
};

TEST_F(RecordingSegmentViewTest, TimeAndSpeakerLabels)
{
    Recording recording;
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    recording.metadata->speakers = {{QStringLiteral("<i>Grace</i>"), 1}};
    // The four blocks cover a speaker without a stored name, one with a name, none at all, and a
    // start that is not a number. No audio is needed, because nothing is played.
    RecordingSegmentView view(
        recording,
        {block(0, 10, 0, 2), block(75.9f, 80, 1), block(3725, 3730, std::nullopt), block(std::nanf(""), 1, 0)}, false,
        m_playback, m_history);
    const auto& rows = view.rows();
    ASSERT_EQ(rows.size(), 4);
    QStringList times;
    for (auto* row : rows)
        times << row->timeLabel()->text();
    // Seconds are cut, not rounded, so 75.9 reads 01:15. Minutes are padded to two digits and run
    // past 59, and a start that is not a number gets dashes.
    EXPECT_EQ(times, (QStringList{"00:00", "01:15", "62:05", "--:--"}));
    // Speaker numbers count from 0 in the data and from 1 on screen.
    EXPECT_EQ(rows[0]->speakerLabel()->text(), QStringLiteral("Speaker 1"));
    // A stored name is shown as plain text, never as markup.
    EXPECT_EQ(rows[1]->speakerLabel()->text(), QStringLiteral("<i>Grace</i>"));
    EXPECT_EQ(rows[1]->speakerLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[2]->speakerLabel(), nullptr);
    // Pieces lose their leading blanks: one separator between them, never two blanks.
    const auto pieces = rows[0]->text()->pieces();
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].text, QStringLiteral("piece 0"));
    EXPECT_EQ(pieces[1].text, QStringLiteral(" "));
    EXPECT_EQ(pieces[2].text, QStringLiteral("piece 1"));
    // The time column fits its label in the font shown.
    EXPECT_GE(rows[2]->timeLabel()->contentsRect().width(),
              rows[2]->timeLabel()->fontMetrics().horizontalAdvance(QStringLiteral("62:05")));
}

TEST_F(RecordingSegmentViewTest, ATapPlaysThisRecordingFromTheBlocksStart)
{
    const Recording mine = recordingWithAudio("mine", 4);
    const Recording other = recordingWithAudio("other", 4);
    // Loading another recording first means the tap has to switch recordings before it can seek,
    // so a seek in whatever is loaded would fail the test.
    test::finish(m_playback.prepare(other));
    ASSERT_EQ(m_playback.currentRecordingID(), other.id);

    RecordingSegmentView view(mine, {block(0, 1, 0), block(1.5f, 2.5f, 1), block(3, 4, 0)}, false, m_playback,
                              m_history);
    view.playBlock(1);
    // The id alone is not enough, since it is set before the audio has been decoded.
    ASSERT_TRUE(test::waitUntil(
        [&] { return m_playback.currentRecordingID() == mine.id && m_playback.playbackActive(); }, 10000));
    EXPECT_NEAR(m_player.currentTime(), 1.5, 0.01);
    // The view learns of the position after the manager does, so its mark gets a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return view.playingBlock() == 1; }));
}

TEST_F(RecordingSegmentViewTest, AnotherRecordingPlayingMarksNothing)
{
    const Recording mine = recordingWithAudio("mine", 4);
    const Recording other = recordingWithAudio("other", 4);
    // Both views have identical block times, which leaves the recording's id as the one thing that
    // can tell them apart.
    RecordingSegmentView view(mine, {block(0, 1, 0), block(1.5f, 2.5f, 1, 2)}, false, m_playback, m_history);
    RecordingSegmentView otherView(other, {block(0, 1, 0), block(1.5f, 2.5f, 1, 2)}, false, m_playback, m_history);
    test::finish(m_playback.prepare(other));
    // 2.25 falls in block 1 and there in the second piece, which runs from 2.0 to 2.5, hence piece
    // index 1.
    test::finish(m_playback.play(2.25f));
    // Waiting for the other view first gives the check below its meaning: without it, this view
    // might be unmarked merely because no update had arrived yet.
    ASSERT_TRUE(test::waitUntil([&] { return otherView.playingBlock() == 1; }));
    EXPECT_EQ(view.playingBlock(), std::nullopt);
    for (auto* row : view.rows())
        EXPECT_EQ(row->playingPiece(), std::nullopt);
    EXPECT_EQ(otherView.rows()[1]->playingPiece(), 1);
    m_playback.pause();
}

TEST_F(RecordingSegmentViewTest, PlayingPieceColoursInBothAppearances)
{
    const Recording mine = recordingWithAudio("mine", 4);
    for (const bool dark : {false, true}) {
        QWidget window;
        // The palette is set before the view is created, so the view has the right appearance from
        // the start.
        window.setPalette(paletteOf(dark));
        auto* view = new RecordingSegmentView(mine, {block(0, 4, 0, 2)}, false, m_playback, m_history, &window);
        test::finish(m_playback.prepare(mine));
        test::finish(m_playback.play(0.5f));
        ASSERT_TRUE(test::waitUntil([&] { return view->rows()[0]->playingPiece() == 0; }));
        const auto pieces = view->rows()[0]->text()->pieces();
        ASSERT_EQ(pieces.size(), 3); // two pieces and a separator
        EXPECT_EQ(pieces[0].textColor, dark ? QColor(0x7D, 0xCB, 0xFF) : QColor(0x00, 0x72, 0xFB)) << dark;
        ASSERT_TRUE(pieces[0].backgroundColor.has_value());
        // rgb() leaves out the alpha value, so the background's transparency is not checked here.
        EXPECT_EQ(pieces[0].backgroundColor->rgb(),
                  dark ? QColor(0x1A, 0x4D, 0x7A).rgb() : QColor(0x00, 0x72, 0xFB).rgb());
        // Index 1 is the separator, so index 2 is the second piece, which starts at 2 seconds and
        // is not yet playing.
        EXPECT_FALSE(pieces[2].backgroundColor.has_value());
        m_playback.pause();
    }
}

TEST_F(RecordingSegmentViewTest, ASpeakerTapOpensTheEditorAndDoesNotPlay)
{
    const Recording mine = recordingWithAudio("mine", 4);
    QWidget window;
    auto* view =
        new RecordingSegmentView(mine, {block(0, 1, 0), block(1.5f, 2.5f, 1)}, false, m_playback, m_history, &window);
    window.resize(500, 300);
    window.show();
    QTest::mouseClick(view->rows()[1]->speakerLabel(), Qt::LeftButton);
    ASSERT_NE(view->speakerEditor(), nullptr);
    // Gives a playback wrongly started by the click time to show up before its absence is checked.
    test::spinFor(50);
    EXPECT_FALSE(m_playback.currentRecordingID().has_value());
    EXPECT_FALSE(m_playback.playbackActive());
    view->speakerEditor()->close();

    // A click on the block's text plays.
    QTest::mouseClick(view->rows()[1]->text(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return m_playback.currentRecordingID() == mine.id; }));
    m_playback.pause();
}

TEST_F(RecordingSegmentViewTest, AViewOrManagerGoneWhileTheAudioLoadsIsNeverTouched)
{
    // Long enough that the decode is still running when the view goes.
    const Recording mine = recordingWithAudio("long", 120);
    {
        auto* view = new RecordingSegmentView(mine, {block(0, 1, 0), block(30, 31, 1)}, false, m_playback, m_history);
        view->resize(500, 300);
        view->show();
        QTest::mouseClick(view->rows()[1]->text(), Qt::LeftButton);
        // The id is set during the click itself while the audio is still loading, which proves
        // that the deletion below falls into the load.
        ASSERT_EQ(m_playback.currentRecordingID(), mine.id);
        delete view;
        // The load belongs to the manager and completes without the view; only the start of the
        // block is dropped.
        ASSERT_TRUE(test::waitUntil([&] { return m_playback.hasPlayer(); }, 20000));
        test::spinFor(50);
        EXPECT_FALSE(m_playback.playbackActive()) << "the block of a closed view is not played";
        m_playback.reset();
    }
    {
        // The player is declared outside the manager's lifetime and outlives it, so it can still
        // be asked at the end whether anything was played.
        ScriptedAudioPlayback player;
        auto* manager = new RecordingPlaybackManager(player);
        auto* view = new RecordingSegmentView(mine, {block(0, 1, 0), block(30, 31, 1)}, false, *manager, m_history);
        view->show();
        QTest::mouseClick(view->rows()[1]->text(), Qt::LeftButton);
        ASSERT_EQ(manager->currentRecordingID(), mine.id);
        delete view;
        delete manager;
        // The decode ends and its continuation runs without its manager.
        test::spinFor(1500);
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST_F(RecordingSegmentViewTest, TheReadingViewCentresThePlayingBlock)
{
    const Recording mine = recordingWithAudio("mine", 62);
    std::vector<HistorySegment> blocks;
    // Blocks last 0.9 seconds with a gap of 0.1, and 62 seconds of audio cover all 60 of them.
    // 40.5 therefore lies inside block 40, with enough rows above and below it that the scroll
    // range does not prevent centring.
    for (int i = 0; i < 60; ++i)
        blocks.push_back(block(float(i), float(i) + 0.9f, i % 2));
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* view = new RecordingSegmentView(mine, blocks, true, m_playback, m_history);
    // The scroll area takes ownership of the view here.
    area.setWidget(view);
    area.resize(500, 300);
    area.show();
    test::finish(m_playback.prepare(mine));
    test::finish(m_playback.play(40.5f));
    ASSERT_TRUE(test::waitUntil([&] { return view->playingBlock() == 40; }));
    const SegmentRow* row = view->rows()[40];
    // Takes the row's middle in the view's coordinates and subtracts the scroll offset to get its
    // place in the viewport. There is no further wait, so scrolling must be done by the time
    // playingBlock() reports 40.
    const int rowCentre = row->mapTo(view, QPoint(0, row->height() / 2)).y() - area.verticalScrollBar()->value();
    EXPECT_NEAR(rowCentre, area.viewport()->height() / 2, 2);
    m_playback.pause();
}

} // namespace
} // namespace velm

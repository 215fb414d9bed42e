// One reveal tick, one throttled bridge pass on a long live transcript and
// one paint of the playback pill, timed. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_meeting_views_bench
#include "support/BenchFigure.h"

#include "../../kit/ManualScheduler.h"
#include "ui/meeting/MeetingLiveBridge.h"
#include "ui/meeting/MeetingLiveSource.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/PlaybackPill.h"
#include "ui/meeting/ScrubberWaveform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

using namespace velm;

namespace {

// A source in a fixed recording state whose only changing part is its blocks. Editing them
// notifies nobody; the caller has to follow up with changed().
class BenchLiveSource final : public MeetingLiveSource {
public:
    State state() const override { return State::recording; }
    bool usesRealtimeTranscription() const override { return false; }
    bool isMeetingPaused() const override { return false; }
    bool isMicMuted() const override { return false; }
    float inputLevel() const override { return 0; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    QString startTitle() const override { return QStringLiteral("Bench"); }
    std::optional<QString> detectedCallTitle() const override { return std::nullopt; }
    // Hands out the member itself by reference, so edits made in place between passes show at the
    // next read without a copy.
    const std::vector<WindowTranscriptSegment>& windowTranscriptSegments() override { return blocks; }
    std::optional<RecordingSegment> hypothesisSegment() const override { return std::nullopt; }
    QStringList knownSpeakerNames() const override { return {}; }
    std::shared_ptr<RecordingSession> session() const override { return nullptr; }
    std::shared_ptr<RecordingSession> lastFinishedSession() const override { return nullptr; }
    std::optional<Partial> partialSummary() const override { return std::nullopt; }
    std::optional<Final> lastSummary() const override { return std::nullopt; }
    void renameLiveTitle(const QString&) override {}
    // Stores nothing and reports success before it returns. The check is needed because calling an
    // empty std::function throws.
    void saveWindowNotes(const QString&, const QString&, const QString&, std::function<void(bool)> done) override
    {
        if (done)
            done(true);
    }
    void changed() { emit transcriptChanged(); }
    std::vector<WindowTranscriptSegment> blocks;
};

// Blocks start every 4 s and last 3.5 s, with four speakers in turn, so neighbours never share
// one. Block 5 has rank 1, is named "Speaker 2" and runs from 20 to 23.5 s.
std::vector<WindowTranscriptSegment> liveBlocks(int count)
{
    std::vector<WindowTranscriptSegment> blocks;
    for (int i = 0; i < count; ++i) {
        WindowTranscriptSegment block;
        block.speakerRank = i % 4;
        block.speakerMint = i % 4;
        block.speakerName = QStringLiteral("Speaker %1").arg(i % 4 + 1);
        block.text = QStringLiteral("Block %1 says a sentence of about a dozen words for the live window.").arg(i);
        block.start = float(i) * 4;
        block.end = block.start + 3.5f;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace

// Each figure has its own scope and view model, so no meeting state carries over from one to the
// next; only the clock is shared.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Simulated time moves only through advance(), while the figures come from QElapsedTimer in
    // real time. The timing below refers to this clock, so it has to outlive the models.
    test::ManualScheduler clock;
    const MeetingTiming timing{clock, [&clock] { return clock.now(); }};

    // One reveal tick, with a long meeting in the window.
    {
        MeetingViewModel model(true, false, timing);
        model.resetForLiveMeeting();
        // This is a copy: the rows added below reach the model only through setSession().
        MeetingSession session = model.session();
        for (int i = 0; i < 500; ++i)
            session.segments.push_back({i,
                                        {i % 3, QStringLiteral("Speaker"), i % 3, i % 3},
                                        i * 4.0,
                                        QStringLiteral("A transcript row of the meeting."),
                                        {}});
        model.setSession(session);
        model.finishRecording(QDateTime::currentDateTimeUtc());
        QString notes;
        // The loop stops at the first whole line past the limit: 371 lines of 54 characters make
        // 20,034.
        while (notes.size() < 20000)
            notes += QStringLiteral("- a line of the meeting notes with @Speaker mentioned\n");
        model.summary().applySummary(notes);
        const int ticks = 400;
        QElapsedTimer timer;
        // Started after the summary is applied, so that only the ticks are measured. The loop
        // calls them directly and leaves the manual clock still.
        timer.start();
        for (int i = 0; i < ticks; ++i)
            model.summary().advanceSummaryReveal();
        const double perTick = double(timer.nsecsElapsed()) / 1e6 / ticks;
        // The shown count tells whether text was left to reveal; ticks after the end would pull
        // the average down.
        std::printf("reveal tick: %.4f ms (shown %lld of %lld characters)\n", perTick,
                    qlonglong(model.session().summaryBody.size()), qlonglong(notes.size()));
        bench::benchBelow("meeting-reveal-tick", perTick, "ms", 0.3);
    }

    // One throttled bridge pass: rebuild, compare, publish, on 2,000 blocks.
    {
        MeetingViewModel model(true, false, timing);
        BenchLiveSource source;
        MeetingLiveBridge::Services services;
        services.isWindowVisible = [] { return true; };
        services.isWindowFocused = [] { return true; };
        // Declared after the model and the source it is given, so it is destroyed before them.
        MeetingLiveBridge bridge(model, source, timing, services);
        source.blocks = liveBlocks(2000);
        // The first fill of all 2,000 blocks gets its own window before the timing, so the loop
        // measures updates to a transcript already in place.
        source.changed();
        clock.advance(MeetingLiveBridge::kTranscriptThrottle);
        const int passes = 30;
        QElapsedTimer timer;
        qint64 total = 0;
        for (int i = 0; i < passes; ++i) {
            // Growing the last block gives every pass a real difference to find and publish, as
            // when someone is still speaking. Over 30 passes its end moves from 7999.5 to 8014.5
            // s.
            source.blocks.back().text += QStringLiteral(" more");
            source.blocks.back().end += 0.5f;
            const int before = bridge.transcriptRebuilds();
            // The change waits for the end of the running window; the pass
            // runs inside the clock's step.
            source.changed();
            // Restarted for each pass, so the edit and the signal stay out of the total.
            timer.start();
            clock.advance(MeetingLiveBridge::kTranscriptThrottle);
            total += timer.nsecsElapsed();
            // Exactly one rebuild has to fall inside the timed step. With none the figure would be
            // too low, with two too high; the message marks such a run but does not stop it.
            if (bridge.transcriptRebuilds() != before + 1)
                std::printf("a window ended without its pass\n");
        }
        const double perPass = double(total) / 1e6 / passes;
        // The last number is the bridge's running count, not the number of timed passes.
        std::printf("bridge pass on %zu blocks: %.3f ms (%zu rows shown, %d passes)\n", source.blocks.size(), perPass,
                    model.session().segments.size(), bridge.transcriptRebuilds());
        bench::benchBelow("meeting-bridge-pass-2000-blocks", perPass, "ms", 5);
    }

    // One paint of the playback pill.
    {
        MeetingViewModel model(false, false, timing);
        std::vector<double> bars;
        // Heights vary between 0.2 and 0.8: bar 0 gets 0.2, bar 5 about 0.8.
        for (int i = 0; i < 200; ++i)
            bars.push_back(0.2 + 0.6 * std::abs(std::sin(i * 0.3)));
        model.playback().applyPreparedAudio(754, bars);
        model.playback().scrub(300);
        PlaybackPill pill(model);
        pill.resize(600, PlaybackPill::kHeight);
        // At twice the size with a ratio of 2, the 600-wide pill paints 1,200 pixels across while
        // its coordinates stay logical.
        QImage image(pill.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        pill.render(&image); // warm up fonts and icons
        const int paints = 200;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < paints; ++i) {
            // Clearing keeps translucent edges from building up over earlier paints. Its cost is
            // part of all four paint figures.
            image.fill(Qt::transparent);
            pill.render(&image);
        }
        const double perPaint = double(timer.nsecsElapsed()) / 1e6 / paints;
        std::printf("playback pill paint (600 pt wide, 2x): %.3f ms\n", perPaint);
        // start() also restarts a running timer, so perPaint has to be computed before this.
        timer.start();
        for (int i = 0; i < paints; ++i) {
            image.fill(Qt::transparent);
            pill.waveform().render(&image);
        }
        std::printf("  of which the waveform: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6 / paints);

        // While scrubbing the lens reshapes the bars on every frame.
        model.setScrubbing(true); // not shown: the lens is at full strength at once
        timer.start();
        for (int i = 0; i < paints; ++i) {
            image.fill(Qt::transparent);
            pill.render(&image);
        }
        // Kept in a variable because the timer is reused for the waveform before this figure is
        // printed.
        const double scrubbing = double(timer.nsecsElapsed()) / 1e6 / paints;
        timer.start();
        for (int i = 0; i < paints; ++i) {
            image.fill(Qt::transparent);
            pill.waveform().render(&image);
        }
        std::printf("  of which the waveform while scrubbing: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6 / paints);
        std::printf("playback pill paint while scrubbing: %.3f ms\n", scrubbing);
        // Only the two whole-pill figures are held to a limit; the waveform shares are just
        // printed.
        bench::benchBelow("meeting-playback-pill-paint-scrubbing", scrubbing, "ms", 1);
        bench::benchBelow("meeting-playback-pill-paint", perPaint, "ms", 1);
    }
    return 0;
}

// The transcript list on a 2,000-block meeting of 90 minutes, offscreen:
// first layout, scrolling by a page, a live update every 200 ms, a step of
// the playhead during playback (through the meeting window's panel) and the
// list's memory.

#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/transcript/TranscriptView.h"

#include "../../../kit/ManualScheduler.h"

#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace velm;

namespace {

// 5,400 seconds over 2,000 blocks make 2.7 seconds a block.
constexpr int kBlocks = 2000;
constexpr double kMeetingSeconds = 90 * 60;

// The second field of statm is the resident set in pages, taken here as 4,096 bytes each: 25,600
// pages give 100 MB. Where the file can't be opened or has no second field the result is 0, so use
// it for differences rather than as a level.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// Everything is computed from the block's number, with no randomness, so each run of the benchmark
// lays out the same text.
std::vector<MeetingTranscriptSegment> meeting()
{
    static const QStringList vocabulary = QStringLiteral(
        "we should ship the release on thursday after the review and the numbers from last quarter look "
        "better than expected so the team can plan the next steps together with design")
                                              .split(QLatin1Char(' '));
    std::vector<MeetingTranscriptSegment> segments;
    const double step = kMeetingSeconds / kBlocks;
    for (int i = 0; i < kBlocks; ++i) {
        MeetingTranscriptSegment segment;
        segment.id = i + 1;
        segment.start = step * i;
        segment.speaker.index = i % 4;
        segment.speaker.name = QStringLiteral("Speaker %1").arg(i % 4 + 1);
        segment.speaker.colorIndex = i % 4;
        // Between 12 and 51 words, so that blocks wrap to different heights: block 0 has 12, block
        // 5 has 12 + 35 = 47, and block 6 has 12 + 42 % 40 = 14.
        const int words = 12 + (i * 7) % 40;
        QStringList text;
        for (int w = 0; w < words; ++w) {
            // The vocabulary has 31 words, and steps of 5 visit all of them before one repeats.
            // Block 1 at word 4 takes (13 + 20) % 31 = 2, "ship".
            const QString word = vocabulary.at((i * 13 + w * 5) % vocabulary.size());
            text.append(word);
            // The words share the block's time evenly and the last one ends where the next block
            // starts. In block 0 each of the 12 words lasts 0.225 seconds. There is one timing for
            // each word of the text.
            segment.timedWords.push_back({word, segment.start + step * w / words, segment.start + step * (w + 1) / words});
        }
        segment.text = text.join(QLatin1Char(' '));
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Paints at once into the image instead of queueing an update, so a timer read after this call
// includes the frame.
void render(TranscriptView& view, QImage& target)
{
    QPainter painter(&target);
    view.viewport()->render(&painter);
}

/// The list opened over a hostile transcript and scrolled through it: the
/// longest the GUI thread did not answer.
void benchHostileTranscripts()
{
    const auto segmentOf = [](qint64 id, const QString& text) {
        MeetingTranscriptSegment segment;
        segment.id = id;
        segment.start = double(id);
        segment.speaker.index = int(id % 2);
        segment.speaker.name = QStringLiteral("Speaker %1").arg(id % 2 + 1);
        segment.text = text;
        return segment;
    };
    struct Case {
        const char* name;
        std::vector<MeetingTranscriptSegment> segments;
    };
    std::vector<Case> cases;
    cases.push_back({"unbroken-segment-100KB", {segmentOf(1, QString(100'000, QLatin1Char('x')))}});
    cases.push_back({"unbroken-segment-1MB", {segmentOf(1, QString(1'000'000, QLatin1Char('x')))}});
    // 833,333 repeats of six characters, just under five million, with a space to break at after
    // each word; the two cases above offer no break at all.
    cases.push_back({"words-segment-5MB", {segmentOf(1, QStringLiteral("words ").repeated(5'000'000 / 6))}});
    std::vector<MeetingTranscriptSegment> many;
    many.reserve(1'000'000);
    for (qint64 i = 1; i <= 1'000'000; ++i)
        many.push_back(segmentOf(i, QStringLiteral("a short segment")));
    cases.push_back({"segments-1000000", std::move(many)});
    for (Case& c : cases) {
        TranscriptViewInput input;
        input.phase = MeetingPhase::review;
        // Counted before the move below takes the segments away. One segment gives 6 seconds, a
        // million give 1,000,005.
        input.duration = double(c.segments.size()) + 5;
        input.segments = std::move(c.segments);
        // The segments are already in memory here, so the difference shows what opening the view
        // adds to them.
        const double before = residentMegabytes();
        // Started before the view is built and stopped after it is destroyed, so construction,
        // opening, scrolling and teardown all count towards the worst stall.
        test::GuiThreadWatchdog watchdog;
        {
            TranscriptView view;
            view.setReduceMotion(true);
            view.resize(520, 800);
            view.show();
            view.setInput(std::move(input));
            // A long transcript opens over a few turns of the event loop.
            while (view.isOpening())
                QApplication::processEvents();
            QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            for (int step = 0; step <= 4; ++step) {
                // Top, quarter, half, three quarters and bottom. The maximum is read again at each
                // step, because the range may have changed since the last frame.
                view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * step / 4);
                render(view, frame);
                QApplication::processEvents();
            }
            // Read while the view is still alive; after the scope its memory may have been given
            // back.
            std::printf("%s: %.0f MB more resident\n", c.name, residentMegabytes() - before);
        }
        QApplication::processEvents();
        watchdog.stop();
        std::printf("%s: worst stall %lld ms\n", c.name, static_cast<long long>(watchdog.worstStall().count()));
        bench::printBenchLine((std::string("transcript-open-stall-") + c.name).c_str(),
                              double(watchdog.worstStall().count()), "ms", "<", 100);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<MeetingTranscriptSegment> segments = meeting();
    // Taken after the meeting is built, so that the benchmark's own segments don't count as memory
    // of the list.
    const double before = residentMegabytes();

    // A fresh list each round; the first round also pays for the font
    // caches of the process, so the median of the rounds is the figure.
    QElapsedTimer timer;
    TranscriptViewInput input;
    input.phase = MeetingPhase::review;
    input.duration = kMeetingSeconds;
    input.segments = segments;
    std::unique_ptr<TranscriptView> view;
    QImage frame;
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        // Destroying the last round's list and copying the input both happen before the timer
        // restarts, so neither is part of the figure.
        view.reset();
        TranscriptViewInput copy = input;
        timer.restart();
        view = std::make_unique<TranscriptView>();
        view->setReduceMotion(true);
        view->resize(520, 800);
        view->setInput(std::move(copy));
        frame = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        render(*view, frame);
        rounds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The first round has to be picked out before sorting, which loses the order of the rounds.
    const double cold = rounds.front();
    std::sort(rounds.begin(), rounds.end());
    const double firstLayout = rounds[rounds.size() / 2];
    std::printf("first layout of %d blocks: %.1f ms median, %.1f ms in the first round (content %d px)\n", kBlocks,
                firstLayout, cold, view->contentHeight());
    bench::printBenchLine("transcript-first-layout", firstLayout, "ms", "<", 200);
    // With this argument only the first layout and the hostile transcripts are measured. Without
    // it the hostile ones run last.
    if (argc > 1 && QByteArray(argv[1]) == "hostile") {
        benchHostileTranscripts();
        return 0;
    }

    QScrollBar* bar = view->verticalScrollBar();
    double worstPage = 0;
    double totalPages = 0;
    int pages = 0;
    // Pages down from the top until the maximum or 400 pages. The mean divides by the pages
    // counted, so the content has to be taller than the viewport for at least one to be measured.
    for (int value = 0; value < bar->maximum() && pages < 400; value += bar->pageStep(), ++pages) {
        timer.restart();
        bar->setValue(value);
        render(*view, frame);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        worstPage = std::max(worstPage, ms);
        totalPages += ms;
    }
    std::printf("scrolling by a page: %.2f ms mean, %.2f ms worst over %d pages\n", totalPages / pages, worstPage,
                pages);
    bench::printBenchLine("transcript-page-scroll-frame", totalPages / pages, "ms", "<", 8);

    // Live: the realtime draft at the end gains words every 200 ms.
    input.phase = MeetingPhase::recording;
    input.isLive = true;
    input.usesRealtimeTranscription = true;
    input.revealedSegments = kBlocks;
    // The change from review to live is handed over and painted untimed, so that the loop below
    // measures only the growth of the last block.
    view->setInput(input);
    render(*view, frame);
    double totalUpdates = 0;
    double worstUpdate = 0;
    constexpr int kUpdates = 100;
    for (int i = 0; i < kUpdates; ++i) {
        input.segments.back().text += QStringLiteral(" more");
        // The added word has no timing, so the old timings would no longer match the text.
        input.segments.back().timedWords.clear();
        TranscriptViewInput update = input; // the model hands a fresh copy
        timer.restart();
        view->setInput(std::move(update));
        render(*view, frame);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        totalUpdates += ms;
        worstUpdate = std::max(worstUpdate, ms);
    }
    std::printf("live update: %.2f ms mean, %.2f ms worst\n", totalUpdates / kUpdates, worstUpdate);
    bench::printBenchLine("transcript-live-update", totalUpdates / kUpdates, "ms", "<", 4);

    // Under a screen reader each frame with changes reads the rows as told
    // and compares them with the last frame's: the same work, timed here
    // after the same live updates.
    std::vector<TranscriptAccessibleRows::Row> told = view->accessibleRows();
    double totalTold = 0;
    std::size_t changes = 0;
    for (int i = 0; i < kUpdates; ++i) {
        input.segments.back().text += QStringLiteral(" more");
        // The update itself stays outside the timer here: its cost is already in the live figure,
        // and only reading and comparing the rows counts.
        view->setInput(TranscriptViewInput(input));
        timer.restart();
        std::vector<TranscriptAccessibleRows::Row> now = view->accessibleRows();
        changes += TranscriptAccessibleRows::changes(told, now).size();
        told = std::move(now);
        totalTold += double(timer.nsecsElapsed()) / 1e6;
    }
    std::printf("rows told to a screen reader per frame: %.2f ms mean (%zu changes over %d updates)\n",
                totalTold / kUpdates, changes, kUpdates);
    // Reported as a bare figure, without the bound that the other lines are held to.
    bench::benchFigure("transcript-accessible-frame", totalTold / kUpdates, "ms");

    // Playback in review: the playhead moves 30 times a second and the
    // panel hands each step to the list, which repaints what changed.
    {
        // Declared before the model, which reads it by reference, so it is destroyed after it.
        // Nothing here advances it: the playhead moves only where the loop sets it.
        test::ManualScheduler clock;
        MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
        MeetingSession session = model.session();
        session.segments = segments;
        session.duration = kMeetingSeconds;
        model.setSession(session);
        model.setPhase(MeetingPhase::review);
        MeetingTranscriptPanel panel(model, std::nullopt);
        panel.transcriptView().setReduceMotion(true);
        panel.resize(360, 800);
        model.setIsPlaying(true);
        model.playbackPosition().setPlayhead(kMeetingSeconds / 2);
        QImage panelFrame(panel.transcriptView().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The panel's first layout is paid for here, outside the timed steps.
        render(panel.transcriptView(), panelFrame);
        std::vector<double> handed;
        std::vector<double> steps;
        for (int i = 1; i <= 300; ++i) {
            timer.restart();
            // 300 steps of a thirtieth of a second go from 2,700 to 2,710 seconds. With 2.7
            // seconds a block, playback crosses into a new block three times, so the steps cover
            // both word and block changes.
            model.playbackPosition().setPlayhead(kMeetingSeconds / 2 + i / 30.0);
            // The timer runs on after this reading, so the second figure contains the first:
            // handing over the step plus painting it.
            handed.push_back(double(timer.nsecsElapsed()) / 1e6);
            render(panel.transcriptView(), panelFrame);
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Sorted for the median at index 150; it also puts the worst step at the back.
        std::sort(handed.begin(), handed.end());
        std::sort(steps.begin(), steps.end());
        const double medianHanded = handed[handed.size() / 2];
        const double medianStep = steps[steps.size() / 2];
        std::printf("playhead step during playback: %.3f ms median to hand it to the list, %.3f ms with the frame "
                    "(%.3f ms worst)\n",
                    medianHanded, medianStep, steps.back());
        bench::benchFigure("transcript-playhead-step-handed", medianHanded, "ms");
        bench::benchFigure("transcript-playhead-step", medianStep, "ms");
    }

    // Read while the list is still alive and before the hostile transcripts, whose million
    // segments would swamp the figure.
    const double memory = residentMegabytes() - before;
    std::printf("memory of the list: %.1f MB\n", memory);
    bench::printBenchLine("transcript-list-memory", memory, "MB", "<", 60);
    benchHostileTranscripts();
    return 0;
}

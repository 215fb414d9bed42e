/*
 * Shows a TranscriptView whose motion clock the test moves by hand, and builds the inputs the
 * tests give it. A test makes segments with blocks(), wraps them with review() or live(), and
 * passes the result to the view's setInput(); adding to clock then lets time pass for animations.
 */
#pragma once

#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/motion/MotionClock.h"

#include "TranscriptFixtures.h"

#include <QApplication>
#include <QPalette>

#include <memory>

namespace velm::testing {

/// A transcript list on the offscreen platform with the motion clock in the
/// test's hands and a plain light palette.
struct TranscriptViewFixture {
    // In seconds. Time stands still until a test adds to it.
    double clock = 1000;
    std::unique_ptr<TranscriptView> view;

    explicit TranscriptViewFixture(QSize size = {420, 400})
    {
        setMotionClockForTesting([this] { return clock; });
        view = std::make_unique<TranscriptView>();
        QPalette palette;
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::WindowText, Qt::black);
        view->setPalette(palette);
        view->setReduceMotion(false);
        view->resize(size);
        view->show();
    }
    ~TranscriptViewFixture()
    {
        // The view goes first, while the clock it may read still exists. The clock is then taken
        // out because its lambda points into this fixture.
        view.reset();
        setMotionClockForTesting({});
    }

    static std::vector<MeetingTranscriptSegment> blocks(int count, qint64 firstID = 1, double firstStart = 0)
    {
        std::vector<MeetingTranscriptSegment> result;
        // Block n of a default list starts at 5 * (n - 1). The speakers run 0, 1, -1, 1, 0, -1 and
        // repeat, where -1 is a block without a speaker.
        for (int i = 0; i < count; ++i)
            result.push_back(block(firstID + i, firstStart + 5.0 * i,
                                   QStringLiteral("Block %1 says a few words that wrap onto a second line "
                                                  "when the list is narrow enough for it")
                                       .arg(firstID + i),
                                   i % 3 == 2 ? -1 : i % 2));
        return result;
    }

    static TranscriptViewInput review(std::vector<MeetingTranscriptSegment> segments)
    {
        TranscriptViewInput input;
        input.phase = MeetingPhase::review;
        // Read before the segments are moved away below. Three default blocks start at 0, 5 and
        // 10, which gives 15.
        input.duration = segments.empty() ? 0 : segments.back().start + 5;
        input.segments = std::move(segments);
        return input;
    }

    static TranscriptViewInput live(std::vector<MeetingTranscriptSegment> segments)
    {
        TranscriptViewInput input;
        input.phase = MeetingPhase::recording;
        input.isLive = true;
        input.revealedSegments = int(segments.size());
        input.duration = segments.empty() ? 0 : segments.back().start + 5;
        input.segments = std::move(segments);
        return input;
    }
};

} // namespace velm::testing

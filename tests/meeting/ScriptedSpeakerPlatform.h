/*
 * Stands in for the system around the speaker monitor, with time and queued work under the test's
 * control. Advancing the clock steps from one due timer to the next, and after each tick the
 * queued jobs run, followed by the pending Qt events. Captures come from per-process tables and
 * are stamped with the scripted clock. Callers own their timers while the platform keeps plain
 * pointers to them, so the platform must outlive every timer.
 */
#pragma once

// The speaker monitor's machine, scripted: a clock and timers that move only
// when the test says, captures scripted per process, and a poll queue the
// test runs by hand.
#include "meeting/speakers/MeetingSpeakerPlatform.h"
#include "util/UtcZone.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>
#include <deque>
#include <vector>

namespace velm::test {

class ScriptedSpeakerPlatform final : public MeetingSpeakerPlatform {
public:
    struct Timer final : MeetingSpeakerTimer {
        ScriptedSpeakerPlatform* platform = nullptr;
        double interval = 0;
        double due = 0;
        std::function<void()> tick;
        ~Timer() override { std::erase(platform->timers, this); }
    };

    bool isAccessibilityTrusted() override { return trusted; }
    QList<MeetingSpeakerApplication> runningApplications() override { return running; }
    QStringList webClientBundleIdentifiers() override { return {QStringLiteral("org.chromium.Chromium")}; }
    MeetingAXCapture capture(MeetingApp app, const MeetingSpeakerApplication& application) override
    {
        captured.append(meetingAppRawValue(app) + QLatin1Char(':') + QString::number(application.processID));
        MeetingAXCapture capture = captures.value(application.processID);
        capture.app = app;
        capture.processID = application.processID;
        capture.bundleID = application.bundleID;
        // A process without an entry defaults to the app asked for, so its roots stay.
        if (app != scriptedApp.value(application.processID, app))
            capture.roots.clear(); // the page shows another service
        capture.startedAt = now();
        capture.finishedAt = now().addMSecs(200);
        return capture;
    }
    void releaseCaptureHolds() override { ++releases; }
    void runOnPollQueue(std::function<void()> job) override { queue.push_back(std::move(job)); }
    // Rounding to whole milliseconds hides the 1e-9 s that each advance() adds: 2.000000001 s
    // reads as start plus 2000 ms.
    QDateTime now() override { return start.addMSecs(qint64(std::llround(elapsed * 1000))); }
    std::unique_ptr<MeetingSpeakerTimer> repeat(double seconds, std::function<void()> tick) override
    {
        auto timer = std::make_unique<Timer>();
        timer->platform = this;
        timer->interval = seconds;
        // The first tick comes after one full interval. The interval must be above zero, or the
        // timer would stay due and advance() would not return.
        timer->due = elapsed + seconds;
        timer->tick = std::move(tick);
        timers.push_back(timer.get());
        return timer;
    }

    /// Runs the queued poll jobs and delivers their results.
    void drain()
    {
        while (!queue.empty()) {
            // Taken off the queue before it runs, because a job may queue another, which this same
            // loop then runs.
            auto job = std::move(queue.front());
            queue.pop_front();
            job();
        }
        QCoreApplication::processEvents();
    }
    /// Moves time on; each timer that comes due fires, and its poll runs.
    void advance(double seconds)
    {
        // The small extra keeps rounding from missing a timer due exactly at the end. With a 1 s
        // timer, advance(2.5) from 0 ticks at 1 and 2 and leaves the clock at 2.5.
        const double end = elapsed + seconds + 1e-9;
        for (;;) {
            Timer* next = nullptr;
            // Searched afresh on each pass, since a tick may create or destroy timers. On equal
            // due times the one created first wins.
            for (Timer* timer : timers)
                if (timer->due <= end && (!next || timer->due < next->due))
                    next = timer;
            if (!next)
                break;
            elapsed = std::max(elapsed, next->due);
            // Rescheduled before the tick, so that next is not used once the callback has run.
            next->due += next->interval;
            next->tick();
            drain();
        }
        elapsed = end;
    }

    bool trusted = true;
    QList<MeetingSpeakerApplication> running;
    QHash<qint32, MeetingAXCapture> captures;
    QHash<qint32, MeetingApp> scriptedApp;
    QStringList captured;
    int releases = 0;
    std::deque<std::function<void()>> queue;
    std::vector<Timer*> timers;
    double elapsed = 0;
    QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, utcZone());
};

} // namespace velm::test

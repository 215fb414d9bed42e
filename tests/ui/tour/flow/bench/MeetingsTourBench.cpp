// The meetings tour's costs, run by hand:
//   build/tests/ui/tour/velm_meetings_tour_bench [folder]
// - from the Meetings page asking for the tour to the tour window's first
//   painted frame (the real scenes, the page's own deferred opening);
// - the paint of each frame while a step changes (the outgoing picture over
//   the new column), the frames that make and show the new scene included;
//   given a folder, the step change's frame and the step at rest go there
//   as PNG files;
// - the sample meeting's timers that still run once the window is closed.
#include "audio/SystemAudioPermission.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "support/BenchFigure.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/tour/flow/MeetingsOnboardingRoot.h"
#include "ui/tour/flow/MeetingsOnboardingWindowController.h"
#include "ui/tour/flow/MeetingsTourScenes.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace velm;
using namespace velm::bench;

namespace {

/// Counts the work the scheduler ran, and runs it on Qt's timers.
class CountingScheduler final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double seconds, std::function<void()> work) override
    {
        return DelayScheduler::qtTimers().schedule(seconds, [this, work = std::move(work)] {
            ++ran;
            work();
        });
    }
    int ran = 0;
};

/// Notes the first paint of a widget.
class FirstPaint final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Rig {
    ScriptedSystemAudioPermissionProvider provider;
    SystemAudioPermission permission{provider};
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    OnboardingKnobs knobs;
    Rig()
    {
        provider.status = PermissionStatus::granted;
        MeetingDetectionService::registerModeDefault(defaults);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The page's first visit to the first painted frame.
    std::vector<double> firstFrames;
    for (int run = 0; run < 10; ++run) {
        Rig rig;
        MeetingsTourScenes scenes({});
        MeetingsOnboardingWindowController tour(
            {rig.defaults, rig.knobs, rig.permission, {}, nullptr, nullptr, scenes.factory(), [] { return false; }});
        FirstPaint paint;
        QObject::connect(&tour, &MeetingsOnboardingWindowController::opened,
                         [&] { tour.root()->installEventFilter(&paint); });
        QElapsedTimer timer;
        timer.start();
        tour.showIfNeeded();
        if (!QTest::qWaitFor([&] { return paint.painted; }, 5000)) {
            std::fprintf(stderr, "the tour window never painted\n");
            return 1;
        }
        firstFrames.push_back(double(timer.nsecsElapsed()) / 1e6);
        tour.closeWindow();
        QCoreApplication::processEvents();
    }
    benchAtMost("meetings_tour_first_frame_median", median(firstFrames), "ms", 300);
    benchAtMost("meetings_tour_first_frame_max", *std::max_element(firstFrames.begin(), firstFrames.end()), "ms", 300);

    // Each frame of a step change: the new scene's build, then the outgoing
    // picture's slide over it.
    {
        Rig rig;
        MeetingsTourScenes scenes({});
        MeetingsOnboardingFlow flow({DelayScheduler::qtTimers(), rig.permission}, MeetingsOnboardingStep::detect);
        MeetingsOnboardingRoot root({flow, rig.knobs, rig.defaults, nullptr, scenes.factory(), nullptr, false}, {});
        root.resize(480, 600);
        root.show();
        QImage frame(root.size() * root.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        root.render(&frame);
        std::vector<double> changes;
        std::vector<double> frames;
        std::vector<double> resting;
        const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        const auto save = [&folder](const QImage& image, int round, MeetingsOnboardingStep step, const char* moment) {
            if (folder.isEmpty() || round > 0)
                return;
            const QString name = QStringLiteral("%1/meetings-tour-%2-%3.png").arg(folder, rawValue(step), moment);
            if (!image.save(name))
                std::fprintf(stderr, "could not write %s\n", qPrintable(name));
        };
        for (int round = 0; round < 3; ++round) {
            for (const auto step : kMeetingsOnboardingSteps) {
                (void)step;
                QElapsedTimer timer;
                timer.start();
                if (flow.advance())
                    flow.jump(MeetingsOnboardingStep::detect);
                root.render(&frame);
                changes.push_back(double(timer.nsecsElapsed()) / 1e6);
                save(frame, round, flow.step(), "change");
                while (root.isSceneBuildPending()) {
                    // The next turns make and show the new scene: each is a frame.
                    QElapsedTimer turn;
                    turn.start();
                    QCoreApplication::sendPostedEvents(&root, QEvent::MetaCall);
                    root.render(&frame);
                    changes.push_back(double(turn.nsecsElapsed()) / 1e6);
                }
                while (!root.outgoing().isNull()) {
                    QTest::qWait(16);
                    QElapsedTimer paint;
                    paint.start();
                    root.render(&frame);
                    frames.push_back(double(paint.nsecsElapsed()) / 1e6);
                }
                // The same step at rest, for comparison: what the scene itself costs.
                QElapsedTimer still;
                still.start();
                root.render(&frame);
                resting.push_back(double(still.nsecsElapsed()) / 1e6);
                save(frame, round, flow.step(), "rest");
            }
        }
        benchFigure("meetings_tour_resting_frame_median", median(resting), "ms");
        benchFigure("meetings_tour_step_change_build_median", median(changes), "ms");
        benchBelow("meetings_tour_step_change_build_max", *std::max_element(changes.begin(), changes.end()), "ms", 16);
        benchBelow("meetings_tour_transition_frame_median", median(frames), "ms", 16);
        benchBelow("meetings_tour_transition_frame_max",
                   frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()), "ms", 16);
    }

    // Timers of the sample meeting once the window is closed.
    {
        Rig rig;
        CountingScheduler delays;
        MeetingsOnboardingWindowController tour(
            {rig.defaults, rig.knobs, rig.permission, {}, nullptr, &delays, {}, [] { return false; }});
        tour.show();
        tour.flow()->advance(); // the transcript is being revealed
        QTest::qWait(2000);
        tour.closeWindow();
        const int before = delays.ran;
        QTest::qWait(3000);
        benchAtMost("meetings_tour_timers_after_close", delays.ran - before, "count", 0);
    }
    return 0;
}

/*
 * Builds the tour's scenes with every source of time replaced, so that a picture depends on set
 * values and not on when it is taken. The toast scenes get a scheduler that never fires and a
 * fixed now, and are moved by hand from before to after their entrance. The pill and the product
 * surface do need to move, so they share a frame clock and a manual scheduler that run() pushes
 * forward together. Full motion is switched on for that second half through the shared
 * ReducedMotion object and taken back at the end.
 */
#include "TourScenesGallery.h"

#include "ViewGallery.h"

#include "ui/kit/ManualScheduler.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingTiming.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/tour/scenes/DemoRecordingPill.h"
#include "ui/tour/scenes/DetectionScene.h"
#include "ui/tour/scenes/EndScene.h"
#include "ui/tour/scenes/ProductSurface.h"
#include "ui/tour/scenes/ProductSurfacePlayback.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include <QApplication>
#include <QTimeZone>

namespace velm::gallery {

namespace {

// The one instant given to whatever asks for the time. The product surface's recording starts 156
// seconds earlier, at 10:24:00, the minute that kClock shows.
const QDateTime kNow(QDate(2026, 10, 12), QTime(10, 26, 36), QTimeZone::utc());
const QString kClock = QStringLiteral("Mon 12 Oct 10:24");

/// Time stands still in the pictures.
class StillScheduler final : public DelayScheduler {
    struct Never : Handle {
        void cancel() override {}
    };

public:
    // Drops the callback, so delayed work never runs, but still returns a real handle that the
    // caller can hold and cancel.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Never>(); }
};

class StillPlayback final : public ProductSurfacePlayback {
public:
    void apply(TourStep, bool, bool) override {}
    bool isSpeaking() const override { return true; }
};

// Stores only the scheduler's address, so the scheduler must outlive the scenes given this
// environment.
MeetingToastEnvironment stillEnvironment(StillScheduler& still)
{
    MeetingToastEnvironment environment;
    environment.scheduler = &still;
    environment.now = [] { return kNow; };
    return environment;
}

void shootToastScene(const ShootFunction& shoot, ToastDesktop& scene, const QString& component)
{
    scene.setClockText(kClock);
    scene.resize(640, MockDesktop::kHeight);
    scene.show();
    shoot(component, QStringLiteral("before-entrance"), scene);
    scene.toast().setVisible(true);
    // The entrance is set straight to its end, since the still scheduler runs nothing that could
    // carry it there.
    scene.presenter().setEntranceProgress(1);
    shoot(component, QStringLiteral("after-entrance"), scene);
    scene.hide();
}

MeetingSession sampleSession()
{
    MeetingSession session;
    session.name = QStringLiteral("Friday lunch");
    const std::pair<qint64, const char*> lines[] = {
        {0, "So, where are we going on Friday?"},
        {1, "The noodle place by the station has a table for eight."},
        {0, "Great, and someone checks who needs a vegetarian menu."},
        {1, "I will ask everyone by Thursday."},
    };
    qint64 id = 1;
    for (const auto& [speaker, text] : lines) {
        MeetingTranscriptSegment segment;
        segment.id = id;
        segment.speaker.index = speaker;
        segment.speaker.name = speaker == 0 ? QStringLiteral("Mara") : QStringLiteral("Jonah");
        // Ids count from 1, so the four segments start at 6, 12, 18 and 24 seconds.
        segment.start = double(id) * 6;
        segment.text = QString::fromLatin1(text);
        session.segments.push_back(segment);
        ++id;
    }
    session.summaryBody = QStringLiteral("## Plan\n\n- Lunch at the noodle place, Friday at noon\n- Table for eight\n\n"
                                         "## Tasks\n\n- [ ] Jonah asks about dietary needs by Thursday");
    session.privateNotes = QStringLiteral("## To remember\n\n- Check dietary needs by Thursday.");
    return session;
}

} // namespace

void shootTourScenes(const ShootFunction& shoot, ColorScheme scheme)
{
    StillScheduler still;
    {
        MeetingToastState detected;
        detected.source = QStringLiteral("Zoom");
        DetectionScene scene(std::make_unique<MeetingToastModel>(detected, [] {}), true, 0.8, stillEnvironment(still));
        shootToastScene(shoot, scene, QStringLiteral("tour-detection-scene"));
    }
    {
        EndScene scene(
            EndScene::makeEndedToast([] {}, kNow), true, [] {}, stillEnvironment(still));
        shootToastScene(shoot, scene, QStringLiteral("tour-end-scene"));
    }

    // The pill and the demo as they move (the pill's clock only runs then).
    ScriptedMotionPreference fullMotion(true);
    // The shared object is left pointing at a local, so the reset at the end of this function must
    // be reached on every way out.
    ReducedMotion::shared().setSource(&fullMotion);
    TourFrameClock frames;
    double frameTime = 100;
    frames.setTimeSource([&frameTime] { return frameTime; });
    test::ManualScheduler ticks;
    // The level script a few steps in, the reveal and the width at their end.
    const auto run = [&] {
        // Six ticks of 0.1 move both clocks by 0.6; the further 3 go to the frame clock alone, and
        // one delivered frame picks up the result. The time is not reset between runs: 100 becomes
        // 103.6, then 107.2, so it never jumps back for the next widget.
        for (int i = 0; i < 6; ++i) {
            frameTime += 0.1;
            ticks.advance(0.1);
        }
        frameTime += 3;
        frames.deliverFrame();
    };
    for (const auto& [seconds, state] :
         {std::pair{599, "9-59"}, std::pair{3599, "59-59"}, std::pair{3600, "1-00-00"}}) {
        DemoRecordingPill pill(frames, ticks, [] { return kNow; });
        // Counting back from kNow gives the elapsed time: 599 seconds is 9:59, 3599 is 59:59, and
        // 3600 is the first value that needs an hour digit.
        pill.setStartedAt(kNow.addSecs(-seconds));
        pill.setSpeaking(true);
        pill.show();
        run();
        shoot(QStringLiteral("tour-demo-pill"), QString::fromLatin1(state), pill);
    }

    {
        MeetingViewModel model(false, true, MeetingTiming{still, [] { return 0.0; }});
        model.setSession(sampleSession());
        model.setRevealedSegments(int(model.session().segments.size()));
        model.setRecordingStartedAt(kNow.addSecs(-156));
        model.setPhase(MeetingPhase::recording);
        // Model and playback are declared before the tour widget, which owns the surface, so the
        // surface is destroyed while both still exist.
        StillPlayback playback;
        QWidget tour;
        tour.setProperty(ProductSurface::kTourContentProperty, true);
        tour.setPalette(paletteFor(scheme));
        tour.setAutoFillBackground(true);
        tour.resize(800, 640);
        auto* surface = new ProductSurface(
            model, playback, {}, frames, ticks, [] { return kNow; }, &tour);
        // Down to 600 points below the tour's top: the window ends inside the demo.
        surface->setGeometry(20, 80, 760, 520);
        surface->setStep(TourStep::record);
        tour.show();
        run();
        QApplication::processEvents();
        shoot(QStringLiteral("tour-product-surface"), QStringLiteral("record"), tour);

        // The same surface goes on to the summary step; the model is brought to its reviewed state
        // first, so the step finds the summary ready.
        model.setPhase(MeetingPhase::review);
        model.setSummaryStatus(SummaryStatus::ready);
        model.setContentMode(MeetingContentMode::summary);
        surface->setStep(TourStep::summary);
        QApplication::processEvents();
        shoot(QStringLiteral("tour-product-surface"), QStringLiteral("summary"), tour);
    }
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery

/*
 * Builds the widget that each tour step shows and connects it to the flow. Toast and end scenes
 * get callbacks that advance the tour, while the meeting window follows the flow's changed()
 * signal and plays the flow's own sample meeting. The first build also lays out a throwaway
 * meeting window. The frame clock belongs to this object and is lent to the scenes, so it must
 * outlive them.
 */
#include "ui/tour/flow/MeetingsTourScenes.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/tour/scenes/CalendarFilm.h"
#include "ui/tour/scenes/DesktopAppWindow.h"
#include "ui/tour/scenes/DetectionScene.h"
#include "ui/tour/scenes/EndScene.h"
#include "ui/tour/scenes/ProductSurface.h"
#include "ui/tour/scenes/TourFrameClock.h"

#include <QImage>
#include <QLocale>
#include <QPointer>

namespace velm {
namespace {

/// A scene's button: moves on only while that scene's step is on screen,
/// so a scene on its way out never moves the tour twice.
std::function<void()> advanceIfStill(MeetingsOnboardingFlow& flow, MeetingsOnboardingStep step)
{
    // A second press on the detect toast, after the first has moved the tour to record, finds
    // another step and does nothing. The QPointer covers a callback that outlives the flow.
    QPointer<MeetingsOnboardingFlow> alive(&flow);
    return [alive, step] {
        if (alive && alive->step() == step)
            alive->advance();
    };
}

// Takes the texts from the tour's own playback, so the film shows the same title, speakers and
// lines as the meeting window. The time follows the default locale's short format, not the
// language of those texts.
DesktopAppWindowContent calendarSample(const MeetingsOnboardingPlayback& playback)
{
    DesktopAppWindowContent content;
    const auto session = MeetingsOnboardingPlayback::sampleSession(playback.texts());
    content.title = session.name;
    content.speakerNames = MeetingsOnboardingPlayback::sampleSpeakerNames(playback.texts());
    content.segments = session.segments;
    content.eventTime = QLocale().toString(MeetingsOnboardingPlayback::sampleDate().time(), QLocale::ShortFormat);
    return content;
}

} // namespace

MeetingsTourScenes::MeetingsTourScenes(Environment environment)
    : m_env(std::move(environment)), m_frames(std::make_unique<TourFrameClock>())
{
}

// Defined here, where TourFrameClock is a complete type, as the unique_ptr needs to delete it.
MeetingsTourScenes::~MeetingsTourScenes() = default;

MeetingsOnboardingRoot::SceneFactory MeetingsTourScenes::factory()
{
    return [this](MeetingsOnboardingStep step, MeetingsOnboardingFlow& flow, QWidget* parent) {
        return make(step, flow, parent);
    };
}

void MeetingsTourScenes::warmMeetingWindow(QWidget* parent)
{
    // A first layout of the window's fonts and text costs many frames;
    // here it comes before the tour's first picture instead of in a step
    // change. Its own playback, at rest: the tour's is left alone.
    DelayScheduler& delays = m_env.delays ? *m_env.delays : DelayScheduler::qtTimers();
    MeetingsOnboardingPlayback playback({delays, m_env.now});
    playback.apply(MeetingsOnboardingStep::templates, false, true);
    // Declared after the playback it refers to, so it is destroyed before it.
    ProductSurface surface(playback.vm(), playback, {}, *m_frames, delays, m_env.now, nullptr, TourStep::templates);
    if (parent) {
        // Under the parent it inherits the font and palette the real window will get. It lives on
        // the stack: its destructor takes it off the parent's child list before the parent could
        // delete it.
        surface.setParent(parent);
        surface.hide();
    }
    surface.resize(ProductSurface::kWindowWidth, MeetingsOnboardingRoot::kSceneHeight);
    QImage picture(surface.size(), QImage::Format_ARGB32_Premultiplied);
    // render() lays out and draws a hidden widget too; the picture itself is thrown away.
    surface.render(&picture);
    playback.stop(false);
}

QWidget* MeetingsTourScenes::make(MeetingsOnboardingStep step, MeetingsOnboardingFlow& flow, QWidget* parent)
{
    using S = MeetingsOnboardingStep;
    if (!m_warmed) {
        m_warmed = true;
        warmMeetingWindow(parent);
    }
    DelayScheduler& delays = m_env.delays ? *m_env.delays : DelayScheduler::qtTimers();
    MeetingToastEnvironment toasts;
    // Passed on as it is, null included, whereas the meeting window needs a reference and gets the
    // Qt timers instead of null.
    toasts.scheduler = m_env.delays;
    toasts.now = m_env.now;
    switch (step) {
    case S::detect: {
        MeetingToastState state;
        state.source = QStringLiteral("Zoom");
        auto toast = std::make_unique<MeetingToastModel>(state, advanceIfStill(flow, S::detect));
        // Choosing a template moves on just as the toast's own action does, and the choice is
        // ignored. If both fire, the step check lets only the first advance.
        toast->setOnSelectTemplate([next = advanceIfStill(flow, S::detect)](const std::optional<QString>&) { next(); });
        const double delay = MeetingsOnboardingRoot::openingDelayFor(flow.isOpening(), m_env.reduceMotion());
        return new DetectionScene(std::move(toast), true, delay, toasts, parent);
    }
    case S::end:
        return new EndScene(EndScene::makeEndedToast(advanceIfStill(flow, S::end), m_env.now()), true,
                            advanceIfStill(flow, S::end), toasts, parent);
    case S::calendar: return new CalendarFilm(calendarSample(flow.playback()), m_frames.get(), parent);
    case S::record:
    case S::notes:
    case S::summary:
    case S::templates: {
        auto& playback = flow.playback();
        // The cast goes by number, so TourStep must keep the same values as
        // MeetingsOnboardingStep: notes is 2 in both.
        auto* surface = new ProductSurface(playback.vm(), playback, {}, *m_frames, delays, m_env.now, parent,
                                           static_cast<TourStep>(static_cast<int>(step)));
        surface->setAnimatesTranscript(true);
        // Summary and templates share the surface: it follows the step.
        QPointer<ProductSurface> shown(surface);
        // The surface is the connection's context, so the connection ends with it. While it lives
        // it is told of every step change, also one to a step with another scene.
        QObject::connect(&flow, &MeetingsOnboardingFlow::changed, surface, [shown, &flow] {
            if (shown)
                shown->setStep(static_cast<TourStep>(static_cast<int>(flow.step())));
        });
        return surface;
    }
    }
    // Only a value outside the enum gets here, since each listed step returns above.
    return MeetingsOnboardingRoot::placeholderScene(step, parent);
}

} // namespace velm

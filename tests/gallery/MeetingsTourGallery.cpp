// The meetings tour's window content on its real scenes, with time held
// still so every step is drawn in its resting state.
#include "MeetingsTourGallery.h"

#include "audio/SystemAudioPermission.h"
#include "cloud/CalendarService.h"
#include "cloud/CalendarServiceSource.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "platform/fake/ScriptedCalendarStore.h"
#include "platform/fake/ScriptedSystemAudioPermissionProvider.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/notes/MeetingPillSurface.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/motion/MotionClock.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/tour/flow/MeetingsOnboardingRoot.h"
#include "ui/tour/flow/MeetingsTourScenes.h"
#include "ui/tour/flow/MeetingsWordmark.h"
#include "ui/tour/scenes/CalendarFilm.h"
#include "util/UserDefaults.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace velm::gallery {

namespace {

// The meeting window's timer reads the wall clock.
QDateTime now()
{
    return QDateTime::currentDateTime();
}

// The embedded meeting window's playback pill is at rest: not in its
// entrance or a pulse, when its capsule is smaller than what it holds.
bool pillsAtRest(QWidget& window)
{
    for (const MeetingPillSurface* surface : window.findChildren<MeetingPillSurface*>()) {
        if (surface->isVisibleTo(&window) && surface->content() && surface->height() != surface->content()->height())
            return false;
    }
    return true;
}

void shootStep(const Shooter& shoot, MeetingsOnboardingStep step, PermissionStatus audio, const QString& state)
{
    // The pill moves on the motion clock: held, and moved past every motion
    // before the shot, so it is drawn at rest however fast this machine is.
    double motionNow = 1000;
    setMotionClockForTesting([&motionNow] { return motionNow; });
    const auto restoreClock = qScopeGuard([] { setMotionClockForTesting({}); });
    test::ManualScheduler clock;
    ScriptedSystemAudioPermissionProvider provider;
    provider.status = audio;
    SystemAudioPermission permission(provider);
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    MeetingDetectionService::registerModeDefault(defaults);
    defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("prompt"));
    ScriptedCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::notDetermined;
    CalendarService service({store, defaults});
    ExistingCalendarServiceSource source(service, QString());
    MeetingsCalendarConnection calendar(source, clock);
    OnboardingKnobs knobs;
    MeetingsTourScenes scenes({&clock, &now, [] { return true; }});
    // Reduced motion for the flow: every step shows its finished state.
    MeetingsOnboardingFlow flow({clock, permission, [] { return true; }, &now, "en"},
                                MeetingsOnboardingStep::detect);
    if (step != MeetingsOnboardingStep::detect)
        flow.jump(step);
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new MeetingsOnboardingRoot({flow, knobs, defaults, &calendar, scenes.factory(), &clock, true}, {},
                                            &window);
    layout->addWidget(root);
    window.resize(480, 600);
    window.show();
    root->wordmark()->holdWithLetters(root->wordmark()->letterCount());
    if (auto* film = qobject_cast<CalendarFilm*>(root->scene()))
        film->holdAt(60);
    clock.advance(3); // toasts in, the first polling rounds done
    // The caption and the scene come in with the step's entrance.
    for (QWidget* element : {static_cast<QWidget*>(root->captionLabel()), root->scene()}) {
        if (auto* entrance = OnboardingStepEntrance::of(element))
            if (!QTest::qWaitFor([entrance] { return entrance->animation() == nullptr; }, 3000))
                qWarning("meetings tour gallery: an entrance did not end in time");
    }
    motionNow += 10;
    if (!QTest::qWaitFor([&window] { return pillsAtRest(window); }, 3000))
        qWarning("meetings tour gallery: the playback pill did not come to rest");
    // A summary on show has come in: its sections' entrance is drawn on a
    // timer, which the waits above may not have let run since it was shown.
    const MeetingSummaryPane* summary = window.findChild<MeetingSummaryPane*>();
    if (summary && summary->isVisibleTo(&window) &&
        !QTest::qWaitFor([summary] { return !summary->isEntering(); }, 10'000))
        qWarning("meetings tour gallery: the summary did not come in in time");
    // Where the template list's plate, the toolbar's title and button and
    // the summary are, for the gallery's checks.
    const MeetingToolbar* toolbar = window.findChild<MeetingToolbar*>();
    const MeetingMenuContent* list = toolbar ? toolbar->presentationTemplateList() : nullptr;
    if (list && list->isVisible() && summary) {
        const auto inWindow = [&window](const QWidget& widget, const QRectF& rect) {
            return rect.translated(QPointF(widget.mapTo(&window, QPoint(0, 0))));
        };
        window.setProperty(
            "galleryRegions",
            QVariantMap{{QStringLiteral("templateList"), inWindow(*list, list->plateRect())},
                        {QStringLiteral("toolbarCentre"), inWindow(*toolbar, toolbar->centreRect())},
                        {QStringLiteral("summary"),
                         inWindow(*summary, QRectF(summary->rect())).intersected(QRectF(window.rect()))}});
    }
    shoot(QStringLiteral("meetings-tour"), state, window);
}

} // namespace

void shootMeetingsTour(const Shooter& shoot, ColorScheme)
{
    using S = MeetingsOnboardingStep;
    for (const S step : kMeetingsOnboardingSteps)
        shootStep(shoot, step, PermissionStatus::granted, rawValue(step));
    shootStep(shoot, S::record, PermissionStatus::unknown, QStringLiteral("record-system-audio-unknown"));

    test::ManualScheduler clock;
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(24, 16, 24, 16);
    auto* mark = new MeetingsWordmark(28, true, &clock, {}, &holder);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    holder.resize(420, 70);
    holder.show();
    mark->holdWithLetters(mark->letterCount() / 2);
    shoot(QStringLiteral("meetings-wordmark"), QStringLiteral("half-revealed"), holder);
    mark->holdWithLetters(mark->letterCount());
    shoot(QStringLiteral("meetings-wordmark"), QStringLiteral("revealed"), holder);
}

} // namespace velm::gallery

/*
 * Puts the announcement panel, the inline video view and the onboarding toast stack into fixed
 * states and hands each widget to the shoot callback under a group name and a state name. Time
 * moves by hand: a local `now` feeds the motion clock and a ManualScheduler runs delayed work, so
 * a scene moves one or both to the moment it wants before the shot. Videos come from fake players
 * that carry frames painted here. The motion clock and the reduced-motion source refer to locals
 * of the shooting functions, so each function resets what it set before it returns.
 */
#include "AnnouncementsGallery.h"

#include "modes/FeatureAnnouncement.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/announcements/FeatureAnnouncementView.h"
#include "ui/announcements/OnboardingToastCard.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/content/video/FakeVideoPlayer.h"
#include "ui/content/video/InlineVideoView.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QFile>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace velm::gallery {

namespace {

/// One frame of a generated test clip: colour bars with a moving disc.
QImage clipFrame(const QSize& size, double phase)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    const int count = int(std::size(bars));
    for (int i = 0; i < count; ++i)
        painter.fillRect(QRectF(size.width() * i / double(count), 0, size.width() / double(count), size.height()),
                         bars[i]);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    // The disc is 30% of the height across, and `phase` moves it over the width it leaves free. At
    // 320 by 320 it is 96 wide, so phase 0.2 puts its left edge at 44.8, and phase 1 puts it at
    // 224, flush with the right side.
    const double side = size.height() * 0.3;
    painter.drawEllipse(QRectF((size.width() - side) * phase, (size.height() - side) / 2, side, side));
    return frame;
}

/// Players that show generated frames at once.
struct FramePlayers {
    test::FakePlayerFactory fakes;
    double phase = 0.3;

    // The returned function keeps `this`, so the FramePlayers object must outlive its use. It
    // reads `phase` when a player is made: a later change reaches only players made after it.
    VideoPlayerFactory factory()
    {
        return [this](const QString& path, bool loops) {
            auto player = fakes.factory()(path, loops);
            // The path alone picks the picture: an intro clip is 540 square with a centred disc,
            // any other is 320 square with the disc at `phase`.
            const bool intro = path.contains(QStringLiteral("intro"));
            static_cast<test::FakeVideoPlayer&>(*player).frame =
                clipFrame(intro ? QSize(540, 540) : QSize(320, 320), intro ? 0.5 : phase);
            return player;
        };
    }
};

FeatureAnnouncement announcement(bool intro, bool title)
{
    FeatureAnnouncement record;
    record.id = QStringLiteral("gallery");
    // These names pair with the main.mp4 and intro.mp4 files that shootAnnouncement puts in its
    // temporary folder.
    record.videoResource = QStringLiteral("main");
    if (intro)
        record.introResource = QStringLiteral("intro");
    record.videoSize = 92;
    record.videoCornerRadius = 18;
    record.videoLoops = true;
    if (title)
        record.title = QStringLiteral("Meet K4, our fastest voice model");
    record.message = QStringLiteral("Dictate with sharper accuracy and lower latency. Switch your Message mode to K4 "
                                    "in one click.");
    record.buttonTitle = QStringLiteral("Switch to K4");
    record.primaryAction = FeatureAnnouncement::PrimaryAction::activateK4Mode();
    return record;
}

void shootAnnouncement(const ShootFunction& shoot)
{
    QTemporaryDir videos;
    for (const char* name : {"intro.mp4", "main.mp4"}) {
        QFile file(videos.filePath(QLatin1String(name)));
        // Opening for writing is enough to create the file, which stays empty because the picture
        // comes from the fake player. A failure only warns, and the scenes still run.
        if (!file.open(QIODevice::WriteOnly))
            qWarning("gallery: cannot make %s", name);
    }
    double now = 1000;
    // The clock reads `now` by reference, so it has to be reset before this function returns and
    // `now` is gone.
    setMotionClockForTesting([&now] { return now; });
    test::ManualScheduler scheduler;
    FramePlayers players;
    auto make = [&](bool intro, bool title) {
        // The view is given the scheduler and a factory tied to `players`. Both are declared
        // before any view, so they are destroyed after it.
        auto view = std::make_unique<FeatureAnnouncementView>(
            announcement(intro, title),
            [] {
                return std::optional<FeatureAnnouncement::Confirmation>{
                    {QStringLiteral("Your new K4 mode is ready"),
                     QStringLiteral("We added a Message mode on K4 and switched you to it."), QStringLiteral("Done")}};
            },
            FeatureAnnouncementView::Setup{QDir(videos.path()), &scheduler, players.factory()});
        view->show();
        view->grab(); // the videos are made after the first paint
        QTest::qWait(20);
        return view;
    };
    {
        auto view = make(true, true);
        // The two times are separate: `now` is what motion reads, while the scheduler runs the
        // work that has come due. Moving one does not move the other.
        now += 1;
        scheduler.advance(1);
        shoot(QStringLiteral("announcement"), QStringLiteral("intro"), *view);
    }
    {
        auto view = make(false, true);
        now += 2;
        shoot(QStringLiteral("announcement"), QStringLiteral("copy"), *view);
        // The confirmation is reached from the copy state of the same view. After the press the
        // scheduler runs what falls due within 0.23, and then the motion clock jumps by 2 so that
        // the shot is taken later in the animation.
        view->handlePrimaryButton();
        scheduler.advance(0.23);
        now += 2;
        shoot(QStringLiteral("announcement"), QStringLiteral("confirmation"), *view);
    }
    {
        auto view = make(false, false);
        now += 2;
        shoot(QStringLiteral("announcement"), QStringLiteral("untitled"), *view);
    }
    setMotionClockForTesting({});
}

void shootVideo(const ShootFunction& shoot)
{
    FramePlayers players;
    QWidget host;
    host.resize(180, 120);
    host.setAutoFillBackground(true);
    for (const char* state : {"playing", "paused", "finished"}) {
        // Set before the view exists, because the factory copies the phase into the frame when the
        // player is made. The disc stands at the left, in the middle or at the right end.
        players.phase = QByteArray(state) == "playing" ? 0.2 : QByteArray(state) == "paused" ? 0.5 : 1.0;
        InlineVideoView view(QStringLiteral("/clips/main.mp4"), false, Qt::black, nullptr, players.factory());
        view.resize(180, 120);
        view.setCornerRadius(12);
        // `last` is the player made most recently, which is the one for this pass's view.
        if (QByteArray(state) == "finished")
            players.fakes.last->end();
        shoot(QStringLiteral("inline-video"), QLatin1String(state), view);
    }
}

void shootToasts(const ShootFunction& shoot)
{
    double now = 2000;
    setMotionClockForTesting([&now] { return now; });
    test::ManualScheduler scheduler;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingToastStore store{defaults};
    OnboardingToastManager manager{{defaults, bus, store, [] { return QList<Mode>(); }, {}}};
    const QList<OnboardingToastItem> all = OnboardingToastItem::modesToasts() + OnboardingToastItem::vocabularyToasts();

    // Four, three, two and one visible toasts: those before are dismissed.
    for (int visible : {4, 3, 2, 1}) {
        // Each pass clears the dismissals and then dismisses from the front of the list, so the
        // last `visible` items remain. With four items, visible 3 dismisses all[0] only, and
        // visible 4 dismisses none.
        store.reset();
        for (int i = 0; i < int(all.size()) - visible; ++i)
            store.dismiss(all[i].id);
        OnboardingToastOverlay overlay(all, manager, nullptr, nullptr, &scheduler);
        overlay.resize(400, overlay.heightForWidth(400));
        overlay.show();
        now += 1;
        QCoreApplication::processEvents();
        shoot(QStringLiteral("onboarding-toasts"), QStringLiteral("count-%1").arg(visible), overlay);
    }
    // The last pass left a single toast, so the store is cleared to bring the full stack back for
    // the hover and dismissal shots.
    store.reset();
    {
        OnboardingToastOverlay overlay(all, manager, nullptr, nullptr, &scheduler);
        overlay.resize(400, overlay.heightForWidth(400));
        overlay.show();
        now += 1;
        QTest::qWait(30);
        if (OnboardingToastCard* card = overlay.liveCard()) {
            const QPointF at = card->dismissHitRect().center();
            // The event goes straight to the card, so no real pointer is needed. It carries the
            // point in the card's own coordinates and the same point on the screen.
            QMouseEvent move(QEvent::MouseMove, at, card->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(card, &move);
            QTest::qWait(200);
        }
        shoot(QStringLiteral("onboarding-toasts"), QStringLiteral("dismiss-hover"), overlay);
        overlay.dismiss(all.first().id);
        // Both times move by only 0.1, to catch the card on its way out and not after it has gone.
        now += 0.1;
        scheduler.advance(0.1);
        shoot(QStringLiteral("onboarding-toasts"), QStringLiteral("dismissing"), overlay);
        // Runs the work due in the next 0.1 while the overlay still exists.
        scheduler.advance(0.1);
    }
    setMotionClockForTesting({});
}

} // namespace

void shootAnnouncements(const ShootFunction& shoot, ColorScheme)
{
    // The stack's depths move vertically only with motion on.
    ScriptedMotionPreference motion(true);
    // The shared object keeps a pointer to the local `motion`, so the source is set back to null
    // before this function returns.
    ReducedMotion::shared().setSource(&motion);
    // The panel is dark in both appearances; only what lies around its corners differs.
    shootAnnouncement(shoot);
    shootVideo(shoot);
    shootToasts(shoot);
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery

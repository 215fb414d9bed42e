/*
 * Draws the meeting toast and its parts in fixed states and hands each widget to the caller's
 * shoot function under a view name and a state name. Toasts share one environment, with a fixed
 * clock, a scheduler that runs nothing and a single custom template, so countdowns and delays
 * can't change a picture. A state goes into a model, a new presenter is built over that model, and
 * the presenter is shot. The split button and the window buttons get synthetic pointer events
 * instead, in an order that matters because hover and press carry over from one picture to the
 * next.
 */
#include "MeetingToastsGallery.h"

#include "ViewGallery.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/kit/NativeWindowButtons.h"
#include "ui/meetingtoasts/MeetingToastCloseButton.h"
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

namespace velm::gallery {

namespace {

// The start time and the deadlines below are offsets from this instant, and the environment's
// clock returns it too, so the remaining times are the same on every run.
const QDateTime kToastsNow(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc());

/// Time stands still in the pictures.
class ToastsStillScheduler final : public DelayScheduler {
    // A handle for work that will not run, so cancelling it has nothing to do.
    struct Never : Handle {
        void cancel() override {}
    };

public:
    // Drops the callback without calling it, yet returns a real handle, so a caller can store and
    // cancel it as usual.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Never>(); }
};

// Supplies the one custom template offered to the toasts, so the menu doesn't depend on templates
// saved on the machine.
class Templates final : public MeetingTemplateSource {
public:
    QList<MeetingTemplateInfo> customTemplates() const override
    {
        return {{QStringLiteral("starter.action-items"), QStringLiteral("Action items"), QStringLiteral("checkmark"),
                 QStringLiteral("List the action items")}};
    }
};

/// Shows a fixed picture.
class Picture : public QWidget {
public:
    explicit Picture(QImage image) : m_image(std::move(image))
    {
        // A grabbed image counts device pixels, while a widget is sized in logical ones: 400 by
        // 200 pixels at a ratio of 2 make a 200 by 100 widget. Without the division the picture
        // would fill only part of it.
        resize((QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPointF(), m_image); }

private:
    QImage m_image;
};

/// Moves the pointer over a widget, or presses there, at once.
void pointer(QWidget& widget, QEvent::Type type, const QPoint& at)
{
    // Follows Qt's rules for mouse events. A move has no causing button; a press has the left
    // button as cause and as held; a release has it as cause but no longer held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // Delivered straight to the widget and handled before the call returns, so the real pointer
    // plays no part.
    QCoreApplication::sendEvent(&widget, &event);
    QTest::qWait(200); // the hover and press fades
}

/// A stand-in application icon when the gallery has none.
QIcon sampleIcon()
{
    // Drawn on a transparent ground with a 10 pixel margin, so the rounded corners stay clear.
    QPixmap pixmap(100, 100);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x5b, 0x5f, 0xe8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(10, 10, 80, 80), 20, 20);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(38, 28, 24, 36));
    return QIcon(pixmap);
}

// Builds a new presenter on each call and leaves the model to the caller, so one model can be shot
// several times, with changes made in between. An entrance of 1 is the finished position.
void shootToast(const ShootFunction& shoot, const QString& state, MeetingToastModel& model,
                const MeetingToastEnvironment& environment, ColorScheme scheme, qreal entrance = 1)
{
    MeetingToastPresenterView presenter(model, true, environment);
    presenter.setPalette(paletteFor(scheme)); // before the entrance takes its picture
    presenter.resize(presenter.sizeHint());
    // Sets the progress directly, so a toast can be held halfway in without running the animation.
    presenter.setEntranceProgress(entrance);
    shoot(QStringLiteral("meeting-toast"), state, presenter);
}

} // namespace

void shootMeetingToasts(const ShootFunction& shoot, ColorScheme scheme)
{
    // The sample picture stands in for the application's icon only here;
    // later galleries paint the icon they are given, not this one.
    const QIcon previousIcon = QApplication::windowIcon();
    // An icon the gallery already has is kept; the sample is set only when there is none.
    if (previousIcon.isNull())
        QApplication::setWindowIcon(sampleIcon());
    // Restores the icon on every way out of the function, including the case where it was null
    // before. The guard holds a reference, so previousIcon must be declared ahead of it.
    const auto restoreIcon = qScopeGuard([&previousIcon] { QApplication::setWindowIcon(previousIcon); });
    // The environment keeps plain pointers to these two objects, so they are declared before it
    // and before the toasts that use it.
    ToastsStillScheduler still;
    Templates templates;
    MeetingToastEnvironment environment;
    environment.scheduler = &still;
    environment.now = [] { return kToastsNow; };
    environment.templates = &templates;

    MeetingToastState detected;
    detected.source = QStringLiteral("Zoom");
    MeetingToastModel detectedModel(detected, [] {});
    shootToast(shoot, QStringLiteral("detected"), detectedModel, environment, scheme);
    {
        // The record menu, open under its chevron.
        MeetingToastView card(detectedModel, environment);
        // The card is used without its presenter here, as only its action button is needed to open
        // the menu.
        card.setPalette(paletteFor(scheme));
        card.resize(card.sizeHint());
        card.show();
        card.actionButton().openMenu();
        if (QMenu* menu = card.actionButton().openMenuWidget()) {
            // The desktop's menu: the gallery's palette sets the window colours only.
            QPalette palette = paletteFor(scheme);
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            palette.setColor(QPalette::Button, palette.color(QPalette::Window));
            palette.setColor(QPalette::ButtonText, palette.color(QPalette::WindowText));
            menu->setPalette(palette);
            // Sized by hand so that the grab below covers the whole menu.
            menu->resize(menu->sizeHint());
            // A picture of it: the gallery would give the menu its own window colours.
            Picture picture(menu->grab().toImage());
            shoot(QStringLiteral("meeting-toast-menu"), QStringLiteral("templates"), picture);
            // Closed before the card goes away, so the popup doesn't stay open during the later
            // pictures.
            menu->close();
        }
    }

    MeetingToastState scheduled;
    scheduled.kind = MeetingToastState::Kind::scheduled;
    scheduled.title = QStringLiteral("Design review");
    // Four minutes and ten seconds ahead of the fixed clock: 10:04:10.
    scheduled.startsAt = kToastsNow.addSecs(4 * 60 + 10);
    scheduled.platform = QStringLiteral("Zoom");
    MeetingToastModel scheduledModel(
        scheduled, [] {}, [] {});
    shootToast(shoot, QStringLiteral("scheduled-join"), scheduledModel, environment, scheme);
    // Changes the model already shot; the next call builds a new presenter that reads it as
    // joined.
    scheduledModel.setJoined(true);
    shootToast(shoot, QStringLiteral("scheduled-joined"), scheduledModel, environment, scheme);

    MeetingToastState started;
    started.kind = MeetingToastState::Kind::started;
    started.source = QStringLiteral("Weekly sync");
    MeetingToastModel startedModel(started, [] {});
    shootToast(shoot, QStringLiteral("started"), startedModel, environment, scheme);

    MeetingToastState failed;
    failed.kind = MeetingToastState::Kind::startFailed;
    failed.message = QStringLiteral("No microphone is available");
    MeetingToastModel failedModel(failed, [] {});
    shootToast(shoot, QStringLiteral("start-failed"), failedModel, environment, scheme);

    MeetingToastState ended;
    ended.kind = MeetingToastState::Kind::ended;
    ended.title = QStringLiteral("Design review");
    ended.deadline = kToastsNow.addSecs(15);
    MeetingToastModel endedModel(ended, [] {});
    shootToast(shoot, QStringLiteral("ended-15s"), endedModel, environment, scheme);
    // A deadline equal to the clock leaves zero seconds, against fifteen in the picture before.
    ended.deadline = kToastsNow;
    MeetingToastModel endingModel(ended, [] {});
    shootToast(shoot, QStringLiteral("ended-ending"), endingModel, environment, scheme);

    // Hovered: the close button shows.
    MeetingToastModel hoveredModel(detected, [] {});
    // A model of its own keeps the hover off detectedModel, which is shot once more for the
    // entrance below.
    hoveredModel.hoverChanged(true);
    {
        MeetingToastPresenterView presenter(hoveredModel, true, environment);
        presenter.resize(presenter.sizeHint());
        presenter.setEntranceProgress(1);
        // Reveals the button fully at once. This has to happen between building and shooting the
        // presenter, so shootToast can't be used here.
        presenter.closeButton().setReveal(1);
        shoot(QStringLiteral("meeting-toast"), QStringLiteral("hovered"), presenter);
    }
    shootToast(shoot, QStringLiteral("entrance-midway"), detectedModel, environment, scheme, 0.5);

    // The split button's states.
    auto splitButton = [](bool mainDisabled, bool menuEnabled) {
        // The two flags run in opposite senses: (false, true) gives a button with both halves
        // usable, (true, true) disables the main half and (false, false) the chevron.
        auto button = std::make_unique<MeetingToastSplitButton>();
        button->setTitle(QStringLiteral("Record"));
        button->setMainDisabled(mainDisabled);
        button->setMenu(MeetingToastSplitButton::Menu{{}, menuEnabled, QString()});
        button->resize(button->sizeHint());
        button->show();
        return button;
    };
    {
        auto button = splitButton(false, true);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("rest"), *button);
        // The target comes from the button's own segment, so it still hits when the title or the
        // layout changes.
        pointer(*button, QEvent::MouseMove, button->mainSegmentRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("hover-main"), *button);
        pointer(*button, QEvent::MouseButtonPress, button->mainSegmentRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("pressed"), *button);
        // Releases outside the button, so the press doesn't end on either segment, and the next
        // picture starts without it.
        pointer(*button, QEvent::MouseButtonRelease, QPoint(-5, -5));
        pointer(*button, QEvent::MouseMove, button->chevronRect().center());
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("hover-chevron"), *button);
    }
    {
        auto button = splitButton(true, true);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("main-disabled"), *button);
    }
    {
        auto button = splitButton(false, false);
        shoot(QStringLiteral("meeting-split-button"), QStringLiteral("chevron-disabled"), *button);
    }
    {
        // The close button is shot inside a larger host, so the picture includes some ground
        // around it.
        QWidget host;
        host.resize(40, 40);
        auto* close = new MeetingToastCloseButton(QString(), &host);
        close->move(0, 0);
        shoot(QStringLiteral("meeting-close-button"), QStringLiteral("rest"), host);
    }

    // Window buttons at rest, with the group hovered, in an inactive window.
    {
        using Kind = NativeWindowButtons::Kind;
        QWidget host;
        auto* group = new NativeWindowButtons({Kind::close, Kind::minimize, Kind::zoom}, &host);
        group->move(8, 8);
        group->resize(group->sizeHint());
        // Sixteen more than the group each way: 8 pixels before it, where it was moved to, and 8
        // after it.
        host.resize(group->width() + 16, group->height() + 16);
        host.show();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        // The window must be active for the rest and hover pictures, since an inactive window is a
        // state of its own below. The older call is deprecated from Qt 6.5 on, hence the two
        // branches.
        host.activateWindow();
#else
        QApplication::setActiveWindow(&host);
#endif
        QCoreApplication::processEvents();
        QEvent away(QEvent::Leave); // wherever the pointer was left by earlier pictures
        QCoreApplication::sendEvent(group, &away);
        shoot(QStringLiteral("window-buttons"), QStringLiteral("rest"), host);
        const QPointF inside(20, 5);
        // QEnterEvent takes the local, the window and the global position. The group gets it
        // directly, so the hover doesn't need the real pointer.
        QEnterEvent enter(inside, inside, group->mapToGlobal(inside));
        QCoreApplication::sendEvent(group, &enter);
        shoot(QStringLiteral("window-buttons"), QStringLiteral("hover"), host);
        // Ends the hover first; otherwise the inactive picture would still follow an entered
        // group.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(group, &leave);
        // Showing and activating a second window takes the activation from the host. It has to
        // stay alive until the shot is taken.
        QWidget other;
        other.show();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        other.activateWindow();
#else
        QApplication::setActiveWindow(&other);
#endif
        QCoreApplication::processEvents();
        shoot(QStringLiteral("window-buttons"), QStringLiteral("inactive"), host);
    }
}

} // namespace velm::gallery

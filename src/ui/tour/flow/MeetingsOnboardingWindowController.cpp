/*
 * Opens, places and closes the one window of the meetings tour. show() makes the flow and the
 * calendar connection first, then the window and the content that refers to them, and watches the
 * window through an event filter. A close by the content, by closeWindow() or by the window system
 * arrives there as the same Close event and ends in tearDown(). That stops the running parts and
 * hands the flow and connection to the window, which outlives the close until its deferred
 * deletion.
 */
#include "ui/tour/flow/MeetingsOnboardingWindowController.h"

#include "meeting/detection/MeetingDetectionService.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/windows/WindowActivationGuard.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The tour's window. Once closed it keeps the flow and the calendar
/// connection its content shows, and deletes that content before them: a
/// widget's destroyed() comes before its children are deleted, too early to
/// let them go then.
class TourWindow final : public WidgetBase {
public:
    TourWindow() : WidgetBase(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
    // The content goes in the destructor's body, while the members it refers to still exist.
    // Deleting it also takes it off the window's child list, so QWidget does not delete it again;
    // the QPointer is null if it went earlier.
    ~TourWindow() override { delete m_content.data(); }

    void setContent(QWidget* content) { m_content = content; }
    // Only the ownership moves: both objects stay at their addresses, so the references held by
    // the content remain valid.
    void keep(std::unique_ptr<MeetingsOnboardingFlow> flow, std::unique_ptr<MeetingsCalendarConnection> calendar)
    {
        m_flow = std::move(flow);
        m_calendar = std::move(calendar);
    }

private:
    QPointer<QWidget> m_content;
    std::unique_ptr<MeetingsCalendarConnection> m_calendar;
    std::unique_ptr<MeetingsOnboardingFlow> m_flow;
};

} // namespace

MeetingsOnboardingWindowController::MeetingsOnboardingWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

// Covers a controller that goes while the tour is open. The filter comes off first, so no event
// from the deletion reaches this object half destroyed. The window is deleted here, before the
// members, because its content still uses m_flow and m_calendar. closed() is not emitted on this
// path.
MeetingsOnboardingWindowController::~MeetingsOnboardingWindowController()
{
    if (m_window) {
        m_window->removeEventFilter(this);
        m_flow->stopPolling();
        m_flow->playback().stop(false);
        delete m_window.data();
    }
}

void MeetingsOnboardingWindowController::showIfNeeded()
{
    if (m_deps.defaults.boolValue(QString::fromLatin1(kShownKey)))
        return;
    // Stored before the window opens, so a second call before the timer fires finds it and queues
    // nothing. The timer is bound to this object and is dropped if the controller goes first.
    m_deps.defaults.setValue(QString::fromLatin1(kShownKey), true);
    QTimer::singleShot(0, this, &MeetingsOnboardingWindowController::show);
}

QList<ScreenArea> MeetingsOnboardingWindowController::screens() const
{
    if (m_deps.screens)
        return m_deps.screens();
    QList<ScreenArea> areas;
    // The primary screen goes first because placement() takes the front of the list when there is
    // no window to centre over.
    const auto* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append({primary->geometry(), primary->availableGeometry()});
    for (const auto* screen : QGuiApplication::screens())
        if (screen != primary)
            areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

QPoint MeetingsOnboardingWindowController::placement(QSize size, std::optional<QRect> anchor,
                                                     const QList<ScreenArea>& screens)
{
    // An anchor at (100, 100) of 1000 × 800 puts a 480 × 600 window at (360, 200), before it is
    // pulled inside a screen. With neither anchor nor screens the frame stays at the origin.
    QRect frame(QPoint(), size);
    if (anchor)
        frame.moveCenter(anchor->center());
    else if (!screens.isEmpty())
        frame.moveCenter(screens.front().visibleFrame.center());
    return WindowPlacement::keepOnScreen(frame, screens);
}

void MeetingsOnboardingWindowController::show()
{
    // An open tour keeps its flow and step; it is only raised and activated.
    if (m_window) {
        m_window->raise();
        WindowActivationGuard::orUnheld(m_deps.activation).activate(*m_window);
        return;
    }
    // Someone who never chose gets the suggestion; a choice is never overwritten.
    if (!MeetingDetectionService::hasStoredMode(m_deps.defaults))
        m_deps.defaults.setValue(QString::fromLatin1(MeetingDetectionService::kModeKey), QStringLiteral("prompt"));

    QWidget* anchor = m_deps.anchorWindow ? m_deps.anchorWindow() : nullptr;
    DelayScheduler& delays = m_deps.delays ? *m_deps.delays : DelayScheduler::qtTimers();
    // Read once for the content, while the flow gets the function itself and can ask again.
    const bool reduce = m_deps.reduceMotion();
    m_flow = std::make_unique<MeetingsOnboardingFlow>(
        MeetingsOnboardingFlow::Environment{delays, m_deps.permission, m_deps.reduceMotion},
        MeetingsOnboardingStep::detect);
    if (m_deps.calendar)
        m_calendar = std::make_unique<MeetingsCalendarConnection>(*m_deps.calendar, delays);

    auto* window = new TourWindow;
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QCoreApplication::translate("MeetingsTour", "Meetings"));
    window->setObjectName(QStringLiteral("meetingsOnboardingWindow"));
    window->setProperty("meetingsOnboardingWindow", true);
    window->setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The closed window and its content can outlive the controller until the deferred deletion
    // runs, so the close callback checks that the controller is still there.
    QPointer<MeetingsOnboardingWindowController> self(this);
    m_root = new MeetingsOnboardingRoot(
        {*m_flow, m_deps.knobs, m_deps.defaults, m_calendar.get(), m_deps.makeScene, m_deps.delays, reduce},
        [self] {
            if (self)
                self->closeWindow();
        },
        window);
    layout->addWidget(m_root);
    window->setContent(m_root);
    GlassWindowShape::Style style;
    // Without a compositor a rounded outline can only be cut as a one-bit
    // mask, which leaves stepped corners: the window is square then.
    style.shape = [this, window] {
        // m_shape is null until the constructor below returns and again after tearDown(); the
        // outline is the rounded one then. An empty path stands for the square window.
        return m_shape && m_shape->isOpaque() ? QPainterPath()
                                              : GlassWindowShape::roundedRect(QRectF(window->rect()), kCornerRadius);
    };
    style.compositedBacking = 1;
    style.hidesWhatLiesBehind = true;
    m_shape = new GlassWindowShape(*window, style, m_deps.compositor);
    m_shape->reshape();
    window->installEventFilter(this);
    m_window = window;

    // The fixed size set above already applies to the hidden window, so size() is the final one
    // here.
    const auto origin =
        placement(window->size(), anchor ? std::optional<QRect>(anchor->frameGeometry()) : std::nullopt, screens());
    window->move(origin);
    WindowActivationGuard::orUnheld(m_deps.activation).bringForward(*window);
    // A window manager ignores an activation asked for before the window is
    // mapped, leaving the tour behind the focused window: asked again once it
    // first paints.
    m_activateOnFirstPaint = true;
    emit opened();
}

void MeetingsOnboardingWindowController::closeWindow()
{
    if (m_window)
        m_window->close();
}

bool MeetingsOnboardingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Paint && m_activateOnFirstPaint) {
        // Cleared before raising, so a paint caused by the raise does not ask for activation
        // again.
        m_activateOnFirstPaint = false;
        m_window->raise();
        WindowActivationGuard::orUnheld(m_deps.activation).activate(*m_window);
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        m_window->removeEventFilter(this);
        // Runs before the window handles its own close. Listeners of closed() find isOpen() false
        // and flow() null, and the base call below lets the event go on to the window.
        tearDown();
        emit closed();
    }
    return QObject::eventFilter(watched, event);
}

void MeetingsOnboardingWindowController::tearDown()
{
    if (m_flow) {
        m_flow->stopPolling();
        m_flow->playback().stop(false);
    }
    // The window goes with its own close; the flow it shows, after its content.
    QWidget* window = m_window;
    m_window = nullptr;
    m_root = nullptr;
    m_shape = nullptr;
    // With WA_DeleteOnClose, as show() sets it, Qt deletes the window after the close; asking here
    // covers a window without it.
    if (window && !window->testAttribute(Qt::WA_DeleteOnClose))
        window->deleteLater();
    if (window) {
        // The cast holds because show() is the one place that sets m_window, and it makes a
        // TourWindow.
        static_cast<TourWindow*>(window)->keep(std::move(m_flow), std::move(m_calendar));
    } else {
        // With no window left, nothing shows these any more and they can go at once.
        m_flow.reset();
        m_calendar.reset();
    }
}

} // namespace velm

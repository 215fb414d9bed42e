/*
 * Shows a warning card in a floating frameless window and runs the action of the pressed button.
 * show() replaces an open window, stores both actions and connects the card's signals to
 * runAndClose(), which runs one action and then calls close(). m_window names the current window,
 * and a press from any other is ignored. Replaced and closed windows go through deleteLater(),
 * because the call can come from inside their own button's click.
 */
#include "ui/dialogs/WarningWindowController.h"

#include "ui/windows/WindowActivationGuard.h"

#include "audio/AlertSound.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/GlassWindowShape.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace velm {

WarningWindow::WarningWindow(const WarningConfig& config, CompositorStatus* compositing)
    : WidgetBase(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(config.title);
    const int side = int(WarningWindowController::windowSide(config));
    resize(side, side);
    m_card = new WarningModalView(config, false, this);
    // For a card 300 wide the side is 380, so the card starts 40 from the left edge.
    m_card->move((side - m_card->width()) / 2, (side - m_card->height()) / 2);
    // Without a compositing manager the clear margin around the card would
    // show black: the window is then cut to the card, whose base is opaque.
    m_shape = new GlassWindowShape(
        *this,
        {[this] { return continuousRoundedRect(QRectF(m_card->geometry()), WarningModalView::kBorderRadius); }, {}, 0},
        compositing);
    // The connection below only brings later changes, so the present state is handed over here.
    m_card->setOpaque(m_shape->isOpaque());
    connect(m_shape, &GlassWindowShape::opaqueChanged, m_card, &WarningModalView::setOpaque);
}

bool WarningWindow::drawsOpaque() const
{
    return m_shape->isOpaque();
}

void WarningWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_dragger.press(this, event))
        QWidget::mousePressEvent(event);
}

void WarningWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragger.move(event))
        QWidget::mouseMoveEvent(event);
}

void WarningWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragger.release(event))
        QWidget::mouseReleaseEvent(event);
}

WarningWindowController::WarningWindowController(AlertSound& alert, CompositorStatus* compositing, QObject* parent)
    : QObject(parent), m_alert(alert), m_compositing(compositing)
{
}

WarningWindowController::~WarningWindowController()
{
    // The window has no parent, so it is deleted here. The pointer is null if the window is
    // already gone, and deleting null does nothing.
    delete m_window;
}

qreal WarningWindowController::windowSide(const WarningConfig& config)
{
    return config.effectiveWidth() + kWindowMargin;
}

void WarningWindowController::show(const WarningConfig& config, QWidget* anchor, Action onPrimary, Action onSecondary)
{
    if (m_window) {
        // Replaced at once; the first presenter's actions never run.
        WarningWindow* old = m_window;
        // Cleared first, so that a late press from the old window no longer matches. A replacement
        // emits no closed(), only shown() for the new window.
        m_window = nullptr;
        old->hide();
        old->deleteLater();
    }
    m_primaryAction = std::move(onPrimary);
    m_secondaryAction = std::move(onSecondary);
    auto* window = new WarningWindow(config, m_compositing);
    // Turns null when the window is destroyed, so the lambdas never hand on a dangling pointer.
    QPointer<WarningWindow> guarded(window);
    connect(window->card(), &WarningModalView::primaryPressed, this, [this, guarded] { runAndClose(guarded, true); });
    connect(window->card(), &WarningModalView::secondaryPressed, this,
            [this, guarded] { runAndClose(guarded, false); });

    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const QSize size = window->size();
    QPoint origin;
    if (anchor) {
        // Over the anchor, kept inside its screen (the top-left wins when
        // the window is larger than the screen).
        const QRect frame = anchor->window()->frameGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919 with
        // a window 380 wide, an anchor centred at 1900 asks for 1710 and gets 1540.
        origin.setX(std::max(std::min(frame.center().x() - size.width() / 2, visible.right() + 1 - size.width()),
                             visible.left()));
        origin.setY(std::max(std::min(frame.center().y() - size.height() / 2, visible.bottom() + 1 - size.height()),
                             visible.top()));
    } else {
        // Centred across, a little above the middle.
        origin =
            QPoint(visible.center().x() - size.width() / 2, visible.top() + (visible.height() - size.height()) / 3);
    }
    window->move(origin);
    WindowActivationGuard::orUnheld(m_activation).bringForward(*window);
    m_window = window;
    emit shown();
}

void WarningWindowController::runAndClose(WarningWindow* pressed, bool primary)
{
    if (!pressed || pressed != m_window)
        return;
    // A copy, because the action may call show() or close(), which overwrite the stored one while
    // it is still running.
    const Action action = primary ? m_primaryAction : m_secondaryAction;
    if (action)
        action();
    // An action that presented another warning keeps that one on screen.
    if (pressed == m_window)
        close();
}

void WarningWindowController::close()
{
    if (!m_window)
        return;
    WarningWindow* window = m_window;
    // From here window() is null and a second press is ignored, although the window stays up until
    // the timer fires.
    m_window = nullptr;
    // Emptied so that whatever the actions captured is not held until the next warning.
    m_primaryAction = {};
    m_secondaryAction = {};
    // Ordered out on a later turn: the press that closes it is still running.
    QTimer::singleShot(0, window, [window] {
        window->hide();
        window->deleteLater();
    });
    emit closed();
}

void WarningWindowController::presentWithBeep(const WarningConfig& config, Action onPrimary, Action onSecondary)
{
    // The arguments travel inside the queued call. If this object is destroyed before the call
    // runs, neither the beep nor the window comes.
    QMetaObject::invokeMethod(
        this,
        [this, config, onPrimary = std::move(onPrimary), onSecondary = std::move(onSecondary)]() mutable {
            m_alert.play();
            show(config, nullptr, std::move(onPrimary), std::move(onSecondary));
        },
        Qt::QueuedConnection);
}

} // namespace velm

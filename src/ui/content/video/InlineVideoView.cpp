/*
 * Ties a video player to the visibility of the window that holds the view. Show, reparent and
 * window events lead to bindWindow(), which tracks the current top-level widget and its native
 * window, and then to updatePlayback(), which starts or pauses the player. The player's end and
 * failure signals meet in finish(), after which playback is no longer resumed. Painting pulls the
 * player's current frame each time.
 */
#include "ui/content/video/InlineVideoView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace velm {

InlineVideoView::InlineVideoView(const QString& path, bool loops, const QColor& background, QWidget* parent,
                                 const VideoPlayerFactory& makePlayer)
    : WidgetBase(parent), m_path(path), m_loops(loops), m_background(background), m_player(makePlayer(path, loops))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(m_player.get(), &VideoPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    connect(m_player.get(), &VideoPlayer::reachedEnd, this, [this] { finish(false); });
    connect(m_player.get(), &VideoPlayer::failed, this, [this] { finish(true); });
    // Binds at once, though the native window may not exist yet; later show and window events bind
    // again.
    bindWindow();
}

InlineVideoView::~InlineVideoView()
{
    // Both watched objects can outlive the view, so its filters are taken off them; the QPointers
    // are null if either has already gone.
    m_player->pause();
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
}

void InlineVideoView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void InlineVideoView::setClipPath(const QPainterPath& path)
{
    m_clipPath = path;
    update();
}

void InlineVideoView::finish(bool failed)
{
    // A looping video never finishes; one that fails stays dark.
    if (m_finished || m_loops)
        return;
    // Set before pausing and emitting, so a signal raised by either cannot enter here twice, and a
    // slot connected to finished() already sees the final state.
    m_finished = true;
    m_failed = failed;
    m_player->pause();
    emit finished();
}

void InlineVideoView::bindWindow()
{
    // Safe to call repeatedly: filters and connections move only when the top-level widget or its
    // native window has changed. A view without a parent is its own top-level widget.
    QWidget* top = window();
    if (top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle != m_handle) {
        if (m_handle) {
            m_handle->removeEventFilter(this);
            // Otherwise a window the view has left would go on triggering playback checks.
            disconnect(m_handle, nullptr, this, nullptr);
        }
        m_handle = handle;
        if (handle) {
            handle->installEventFilter(this);
            connect(handle, &QWindow::visibilityChanged, this, &InlineVideoView::updatePlaybackLater);
        }
    }
    updatePlayback();
}

void InlineVideoView::updatePlayback()
{
    if (m_finished)
        return;
    // Without a native window the view counts as not shown, so nothing plays before one exists.
    const bool shown = isVisible() && m_handle && m_handle->isExposed() && m_handle->visibility() != QWindow::Hidden &&
                       m_handle->visibility() != QWindow::Minimized;
    // Comparing with the player's state keeps repeated events from issuing play or pause again.
    if (shown && !m_player->isPlaying())
        m_player->play();
    else if (!shown && m_player->isPlaying())
        m_player->pause();
}

void InlineVideoView::updatePlaybackLater()
{
    // The window's own state settles after the event that announces it.
    QMetaObject::invokeMethod(this, &InlineVideoView::updatePlayback, Qt::QueuedConnection);
}

void InlineVideoView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    bindWindow();
}

void InlineVideoView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updatePlayback();
}

void InlineVideoView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Reparenting can put the view under another top-level widget, whose events must be followed
    // instead.
    if (event->type() == QEvent::ParentChange)
        bindWindow();
}

bool InlineVideoView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        // These events can come with a new or replaced native window, so the handle is looked up
        // again before the deferred check.
        case QEvent::Show:
        case QEvent::WinIdChange:
        case QEvent::PlatformSurface:
            bindWindow();
            updatePlaybackLater();
            break;
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange: updatePlayback(); break;
        default: break;
        }
    } else if (watched == m_handle && event->type() == QEvent::Expose) {
        updatePlaybackLater();
    }
    // The filter only observes; the event still reaches its target.
    return QWidget::eventFilter(watched, event);
}

void InlineVideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    // Intersects with the rounded corners when both are set, so the picture shows only where the
    // two overlap.
    if (!m_clipPath.isEmpty())
        painter.setClipPath(m_clipPath, Qt::IntersectClip);
    painter.fillRect(bounds, m_background);
    const QImage frame = m_player->currentFrame();
    // Until a frame arrives, only the background is drawn.
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return;
    // A 1920 by 1080 frame in a 160 by 160 view becomes 160 by 90, centred with 35 of background
    // above and below.
    QSizeF fitted = QSizeF(frame.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(bounds.center());
    painter.drawImage(target, frame);
}

} // namespace velm

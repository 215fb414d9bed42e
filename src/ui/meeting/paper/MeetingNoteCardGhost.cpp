#include "ui/meeting/paper/MeetingNoteCardGhost.h"

#include "ui/meeting/paper/PaperRenderer.h"
#include "ui/meeting/paper/PaperUniforms.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace velm {

namespace {

QScreen* screenFor(const QRectF& card)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (QRectF(screen->geometry()).intersects(card))
            return screen;
    return QGuiApplication::primaryScreen();
}

bool g_paperFailed = false;

QRectF desktopOf(QScreen* screen)
{
    return screen ? QRectF(screen->virtualGeometry()) : QRectF();
}

} // namespace

std::unique_ptr<MeetingNoteCardGhost> MeetingNoteCardGhost::create(const QImage& snapshot, const QRectF& card,
                                                                   QPointF grab, std::function<double()> clock,
                                                                   PointerQuery* pointer)
{
    QScreen* screen = screenFor(card);
    if (!screen || snapshot.isNull())
        return nullptr;
    return std::unique_ptr<MeetingNoteCardGhost>(new MeetingNoteCardGhost(
        snapshot, card, grab, std::move(clock), pointer, desktopOf(screen), screen->devicePixelRatio()));
}

MeetingNoteCardGhost::MeetingNoteCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab,
                                           std::function<double()> clock, PointerQuery* pointer,
                                           const QRectF& desktop, double ratio)
    // Sharing with the global context lets the programs the warm-up
    // compiled serve this window (when the application shares contexts).
    : QOpenGLWindow(QOpenGLContext::globalShareContext(), QOpenGLWindow::NoPartialUpdate)
    , m_snapshot(snapshot)
    , m_desktopBottom(desktop.y() + desktop.height())
    // The sums run y up: the card is mirrored once, here, and the window's place on the way back.
    , m_motion(QRectF(card.x(), m_desktopBottom - (card.y() + card.height()), card.width(), card.height()), grab,
               std::move(clock), pointer, ratio)
    , m_timer(new QTimer(this))
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
             | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
    const int side = int(m_motion.side());
    resize(side, side);
    placeWindow();
    m_motion.onStranded = [this] {
        end();
        auto stranded = std::move(onStranded);
        onStranded = nullptr;
        if (stranded)
            stranded();
    };
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &MeetingNoteCardGhost::tick);
    // One refresh at 60 a second; the compositor paces the buffer swaps.
    m_timer->start(16);
    show();
}

bool MeetingNoteCardGhost::paperFailedBefore() { return g_paperFailed; }

void MeetingNoteCardGhost::paperFailed()
{
    g_paperFailed = true;
    m_paperWorks = false;
    // Nothing of the paper stays on screen; the drag goes on without a ghost.
    hide();
}

MeetingNoteCardGhost::~MeetingNoteCardGhost()
{
    if (context() && m_gl) {
        makeCurrent();
        for (void*& fence : m_fences)
            if (fence)
                m_gl->glDeleteSync(static_cast<GLsync>(fence));
        m_renderer.reset();
        doneCurrent();
    }
}

QRectF MeetingNoteCardGhost::flipped(const QRectF& r) const
{
    return {r.x(), m_desktopBottom - (r.y() + r.height()), r.width(), r.height()};
}

void MeetingNoteCardGhost::placeWindow()
{
    const QPointF origin = m_motion.windowOrigin();
    // The window's bottom-left corner in y-up points becomes its top-left in Qt's.
    const QPoint topLeft(int(std::lround(origin.x())), int(std::lround(m_desktopBottom - origin.y() - m_motion.side())));
    if (position() != topLeft)
        setPosition(topLeft);
}

void MeetingNoteCardGhost::move(const QRectF& card) { m_motion.move(flipped(card)); }

void MeetingNoteCardGhost::flyBack(const QRectF& home, std::function<void()> completion)
{
    // The ghost is hidden when the flight ends, by landing or by the fallback.
    m_motion.flyBack(flipped(home), [this, completion = std::move(completion)] {
        if (completion)
            completion();
        QTimer::singleShot(0, this, [this] { end(); });
    });
}

void MeetingNoteCardGhost::vanish(std::function<void()> completion)
{
    m_motion.vanish([this, completion = std::move(completion)] {
        end();
        if (completion)
            completion();
    });
}

void MeetingNoteCardGhost::close()
{
    m_motion.close();
    // A pending fly-back may still finish by its fallback, so the clock keeps
    // running while a flight is pending; nothing is drawn.
    if (!m_motion.isFlying())
        m_timer->stop();
    hide();
}

void MeetingNoteCardGhost::end()
{
    m_timer->stop();
    hide();
}

void MeetingNoteCardGhost::tick()
{
    if (m_motion.tick() == PaperGhostMotion::Tick::Gone) {
        // The end that made it so stops the clock; a closed ghost with a
        // flight pending keeps it for the flight's fallback.
        hide();
        return;
    }
    if (!m_paperWorks) {
        hide();
        return;
    }
    // The window moves in the paint that draws for its new place, so the
    // move and the frame reach the compositor together.
    update();
}

void MeetingNoteCardGhost::initializeGL()
{
    m_gl = context()->extraFunctions();
    m_renderer = PaperRenderer::create();
    if (!m_renderer || !m_renderer->loadPaper(m_snapshot)) {
        m_renderer.reset();
        QTimer::singleShot(0, this, [this] { paperFailed(); });
        return;
    }
    // Fences need OpenGL 3.2 or OpenGL ES 3; without them no frame is dropped.
    const QSurfaceFormat f = context()->format();
    m_fencesWork = f.renderableType() == QSurfaceFormat::OpenGLES ? f.majorVersion() >= 3
                                                                   : f.version() >= qMakePair(3, 2);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (isVisible())
            paperFailed();
    });
}

void MeetingNoteCardGhost::paintGL()
{
    if (!m_renderer)
        return;
    if (m_fencesWork) {
        // The frame three back must be done before a fourth goes to the GPU;
        // otherwise this one is dropped instead of queued behind it.
        void*& slot = m_fences[std::size_t(m_fenceIndex)];
        if (slot) {
            const GLenum state = m_gl->glClientWaitSync(static_cast<GLsync>(slot), 0, 0);
            if (state == GL_TIMEOUT_EXPIRED) {
                ++m_framesDropped;
                return;
            }
            m_gl->glDeleteSync(static_cast<GLsync>(slot));
            slot = nullptr;
        }
    }
    const double ratio = devicePixelRatio();
    m_motion.setDevicePixelRatio(ratio);
    const GhostFrameLook look = m_motion.look();
    PaperFrameLook frame;
    frame.pixelWidth = float(width() * ratio);
    frame.pixelHeight = float(height() * ratio);
    frame.scale = float(ratio);
    const QPointF hand = m_motion.handInWindow();
    frame.originX = float(hand.x());
    frame.originY = float(hand.y());
    frame.shadowOpacity = float(look.shadowOpacity);
    frame.shadowBlur = float(look.shadowBlur);
    frame.shadowOffset = float(look.shadowOffset);
    frame.cornerRadius = float(look.cornerRadius);
    frame.vanish = float(m_motion.vanishProgress());
    frame.darkPaper = m_darkPaper;
    m_renderer->draw(m_motion.sheet(), frame, defaultFramebufferObject(), int(frame.pixelWidth),
                     int(frame.pixelHeight));
    ++m_framesDrawn;
    // Sent just before this frame's swap; a dropped frame leaves the window
    // where its shown frame belongs.
    placeWindow();
    if (m_fencesWork) {
        m_fences[std::size_t(m_fenceIndex)] = m_gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        m_fenceIndex = (m_fenceIndex + 1) % 3;
    }
}

} // namespace velm

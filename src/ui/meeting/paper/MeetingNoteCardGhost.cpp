#include "ui/meeting/paper/MeetingNoteCardGhost.h"

#include "ui/meeting/paper/PaperUniforms.h"
#include "ui/opengl/OpenGlRenderingInterface.h"
#include "ui/opengl/OpenGlRenderingModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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
    if (!screen || snapshot.isNull() || !OpenGlRenderingModule::rendering())
        return nullptr;
    return std::unique_ptr<MeetingNoteCardGhost>(new MeetingNoteCardGhost(
        snapshot, card, grab, std::move(clock), pointer, desktopOf(screen), screen->devicePixelRatio()));
}

MeetingNoteCardGhost::MeetingNoteCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab,
                                           std::function<double()> clock, PointerQuery* pointer, const QRectF& desktop,
                                           double ratio)
    : m_desktopBottom(desktop.y() + desktop.height())
      // The sums run y up: the card is mirrored once, here, and the window's place on the way back.
      ,
      m_motion(QRectF(card.x(), m_desktopBottom - (card.y() + card.height()), card.width(), card.height()), grab,
               std::move(clock), pointer, ratio)
{
    PaperGlSurface::Events events;
    events.frame = [this] {
        const double ratio = m_window->devicePixelRatio();
        m_motion.setDevicePixelRatio(ratio);
        const GhostFrameLook look = m_motion.look();
        PaperGlSurface::Frame frame;
        frame.sheet = &m_motion.sheet();
        frame.look.pixelWidth = float(m_window->width() * ratio);
        frame.look.pixelHeight = float(m_window->height() * ratio);
        frame.look.scale = float(ratio);
        const QPointF hand = m_motion.handInWindow();
        frame.look.originX = float(hand.x());
        frame.look.originY = float(hand.y());
        frame.look.shadowOpacity = float(look.shadowOpacity);
        frame.look.shadowBlur = float(look.shadowBlur);
        frame.look.shadowOffset = float(look.shadowOffset);
        frame.look.cornerRadius = float(look.cornerRadius);
        frame.look.vanish = float(m_motion.vanishProgress());
        frame.look.darkPaper = m_darkPaper;
        return frame;
    };
    events.drawn = [this] { drawn(); };
    // Reported from inside the context's set-up or teardown: acted on later.
    events.failed = [this] { QTimer::singleShot(0, m_window, [this] { paperFailed(); }); };
    m_surface = OpenGlRenderingModule::rendering()->createPaperSurface(snapshot, std::move(events));
    m_window = m_surface->window();
    m_timer = new QTimer(m_window);
    m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                       Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    const int side = int(m_motion.side());
    m_window->resize(side, side);
    placeWindow();
    m_motion.onStranded = [this] {
        end();
        auto stranded = std::move(onStranded);
        onStranded = nullptr;
        if (stranded)
            stranded();
    };
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, m_window, [this] { tick(); });
    // One refresh at 60 a second; the compositor paces the buffer swaps.
    m_timer->start(16);
    m_window->show();
}

MeetingNoteCardGhost::~MeetingNoteCardGhost() = default;

bool MeetingNoteCardGhost::paperFailedBefore()
{
    return g_paperFailed;
}

int MeetingNoteCardGhost::framesDropped() const
{
    return m_surface->framesDropped();
}

QWindow* MeetingNoteCardGhost::window() const
{
    return m_window;
}

QImage MeetingNoteCardGhost::grabFrame()
{
    return m_surface->grabFrame();
}

void MeetingNoteCardGhost::paperFailed()
{
    g_paperFailed = true;
    m_paperWorks = false;
    // Nothing of the paper stays on screen; the drag goes on without a ghost.
    m_window->hide();
}

QRectF MeetingNoteCardGhost::flipped(const QRectF& r) const
{
    return {r.x(), m_desktopBottom - (r.y() + r.height()), r.width(), r.height()};
}

void MeetingNoteCardGhost::placeWindow()
{
    const QPointF origin = m_motion.windowOrigin();
    // The window's bottom-left corner in y-up points becomes its top-left in Qt's.
    const QPoint topLeft(int(std::lround(origin.x())),
                         int(std::lround(m_desktopBottom - origin.y() - m_motion.side())));
    if (m_window->position() != topLeft)
        m_window->setPosition(topLeft);
}

void MeetingNoteCardGhost::move(const QRectF& card)
{
    m_motion.move(flipped(card));
}

void MeetingNoteCardGhost::flyBack(const QRectF& home, std::function<void()> completion)
{
    // The ghost is hidden when the flight ends, by landing or by the fallback.
    m_motion.flyBack(flipped(home), [this, completion = std::move(completion)] {
        if (completion)
            completion();
        QTimer::singleShot(0, m_window, [this] { end(); });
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
    m_window->hide();
}

void MeetingNoteCardGhost::end()
{
    m_timer->stop();
    m_window->hide();
}

void MeetingNoteCardGhost::tick()
{
    if (m_motion.tick() == PaperGhostMotion::Tick::Gone) {
        // The end that made it so stops the clock; a closed ghost with a
        // flight pending keeps it for the flight's fallback.
        m_window->hide();
        return;
    }
    if (!m_paperWorks) {
        m_window->hide();
        return;
    }
    // The window moves in the paint that draws for its new place, so the
    // move and the frame reach the compositor together.
    m_surface->update();
}

void MeetingNoteCardGhost::drawn()
{
    ++m_framesDrawn;
    // Sent just before this frame's swap; a dropped frame leaves the window
    // where its shown frame belongs.
    placeWindow();
}

} // namespace velm

/*
 * Draws the dragged paper and the card ghost in chosen poses and hands each picture, wrapped in a
 * widget, to the caller's shoot function. The paper half needs an OpenGL context and returns early
 * with a log line when it gets none; the ghost half still runs after it. Each paper pose starts
 * from a fresh sheet, which simulated hand moves drive before it is drawn into a framebuffer and
 * read back as an image. Both halves count time in steps of 1/120 s inside their own loops, so a
 * pose does not depend on the speed of the machine.
 */
#include "PaperDragGallery.h"

#include "platform/fake/ScriptedPointerQuery.h"
#include "ui/meeting/paper/LegacyCardGhost.h"
#include "ui/meeting/paper/PaperGhostGeometry.h"
#include "ui/opengl/module/PaperRenderer.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"
#include "util/Logger.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace velm::gallery {

namespace {

/// A stand-in for the note card's face: a title and a few lines.
QImage cardFace(bool dark, double ratio)
{
    // At ratio 2 this is 400 by 240 pixels. The ratio has to be set before the painter opens, so
    // that the coordinates below count in points.
    QImage image(QSize(200, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(dark ? QColor(44, 44, 48) : QColor(252, 250, 244));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = dark ? QColor(235, 235, 235) : QColor(40, 40, 40);
    painter.setPen(ink);
    QFont title = painter.font();
    title.setPixelSize(13);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(14, 10, 172, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Weekly planning"));
    QColor line = ink;
    line.setAlphaF(0.35f);
    // The bars start at 40, 54, 68, 82 and 96, and the short fifth one ends the text like the last
    // line of a paragraph.
    for (int i = 0; i < 5; ++i)
        painter.fillRect(QRectF(14, 40 + i * 14, i == 4 ? 90 : 172, 5), line);
    return image;
}

/// Shows a premultiplied picture on the appearance's window colour.
class PictureView final : public QWidget {
public:
    PictureView(QImage picture, QColor backdrop) : m_picture(std::move(picture)), m_backdrop(backdrop)
    {
        // Reads the member, because the parameter has already been moved from. A 960-pixel picture
        // at ratio 2 makes a 480-point widget.
        resize(m_picture.size() / m_picture.devicePixelRatio());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_backdrop);
        painter.drawImage(rect(), m_picture);
    }

private:
    QImage m_picture;
    QColor m_backdrop;
};

// A name for the picture and a function that poses the sheet and may override the default look.
struct PaperState {
    const char* name;
    std::function<void(PaperSheet&, PaperFrameLook&)> set;
};

// Runs a drag at `speed` points per second to the right for `seconds`, at 120 Hz.
void drag(PaperSheet& sheet, QVector2D speed, double seconds)
{
    // Starts from the sheet's own time and hand, so the drag joins on to where the sheet was left.
    double t = sheet.time;
    QVector2D hand = sheet.hand;
    // The cast drops a part step: 0.12 s is 14.4 steps, so 14 run. At 2400 points per second each
    // moves the hand 20 points, 280 in all.
    for (int i = 0; i < int(seconds * 120); ++i) {
        t += 1.0 / 120;
        hand += speed / 120.f;
        // The hand moves first, so the step that follows already works with its new place and
        // time.
        sheet.moveHand(hand, t);
        sheet.step(1 / 120.f);
    }
}

void shootPaperFrames(const ShootFunction& shoot, bool dark, QColor backdrop)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The checks stop at the first failure, so a context is only made current on a valid surface.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
        Logger::shared().write(LogLevel::info,
                               QStringLiteral("[Gallery] no OpenGL context (none without an X display): paper frames left out"));
        return;
    }
    {
        // The renderer and the framebuffer live in this inner block, so reaching its end destroys
        // them while the context is still current.
        const double ratio = 2;
        const int side = 480;
        QOpenGLFramebufferObject target(QSize(side, side) * int(ratio));
        auto renderer = PaperRenderer::create();
        if (!renderer || !renderer->loadPaper(cardFace(dark, ratio))) {
            Logger::shared().write(LogLevel::info, QStringLiteral("[Gallery] the paper renderer did not start"));
            context.doneCurrent();
            return;
        }
        const PaperState states[] = {
            {"rest", [](PaperSheet&, PaperFrameLook& look) { look.cornerRadius = 9, look.shadowOpacity = 0.14f; }},
            {"tilted", [](PaperSheet& s, PaperFrameLook&) { drag(s, {1600, 0}, 0.3); }},
            {"curled", [](PaperSheet& s, PaperFrameLook&) { drag(s, {0, -2400}, 0.12); }},
            {"half-vanished",
             [](PaperSheet& s, PaperFrameLook& look) {
                 drag(s, {600, 0}, 0.2);
                 look.vanish = 0.5f;
             }},
            {"flying-back",
             [](PaperSheet& s, PaperFrameLook& look) {
                 // The flight starts from wherever the drag left the hand. Twelve steps are 0.1 s
                 // of it, and the look is worked out only afterwards because it depends on the
                 // scale reached by then.
                 drag(s, {1200, 300}, 0.2);
                 s.startFlight(s.hand + QVector2D(-60, -30), 0.75f);
                 for (int i = 0; i < 12; ++i)
                     s.step(1 / 120.f);
                 const GhostFrameLook flying = PaperGhostGeometry::flyingLook(s.scale, s.flightScaleTarget);
                 look.cornerRadius = float(flying.cornerRadius);
                 look.shadowOpacity = float(flying.shadowOpacity);
                 look.shadowBlur = float(flying.shadowBlur);
                 look.shadowOffset = float(flying.shadowOffset);
             }},
        };
        for (const PaperState& state : states) {
            PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.8f});
            // Gives the sheet a hand position at time zero, from which drag() carries on.
            sheet.moveHand({0, 0}, 0);
            PaperFrameLook look;
            look.scale = float(ratio);
            // 480 points at ratio 2 give 960 pixels, the same as the framebuffer's side.
            look.pixelWidth = look.pixelHeight = float(side * ratio);
            look.shadowBlur = 12;
            look.shadowOffset = 5;
            look.shadowOpacity = 0.14f;
            look.darkPaper = dark;
            // Runs after the defaults so that a state can replace them, as "rest" does with the
            // corner radius. The origin is set afterwards and is the same for each state.
            state.set(sheet, look);
            // The hand stays in the picture's middle; the sheet hangs from it.
            look.originX = look.originY = side / 2.f;
            renderer->draw(sheet, look, target.handle(), target.width(), target.height());
            QImage picture = target.toImage();
            // Without the ratio the view would come out 960 points wide instead of 480.
            picture.setDevicePixelRatio(ratio);
            PictureView view(picture, backdrop);
            shoot(QStringLiteral("paper-drag"), QString::fromLatin1(state.name), view);
        }
    }
    context.doneCurrent();
}

void shootLegacyGhost(const ShootFunction& shoot, bool dark, QColor backdrop)
{
    struct Tilt {
        const char* name;
        QPointF grab;
        double speed;
    };
    // The poses differ in grab point and speed alone. In half a second the card travels 500 points
    // at speed 1000 and 2000 at speed 4000.
    for (const Tilt& tilt : {Tilt{"level", {0.5, 0.5}, 1000}, Tilt{"clockwise", {0.5, 1}, 1000},
                             Tilt{"counter-clockwise", {0.5, 0}, 1000}, Tilt{"clockwise-limit", {0.5, 1}, 4000}}) {
        double now = 0;
        ScriptedPointerQuery pointer;
        pointer.state.primaryDown = true;
        // The clock function reads `now` by reference, so advancing the variable advances the
        // ghost's time. Both `now` and `pointer` are declared first and so outlive the ghost.
        LegacyCardGhost ghost(cardFace(dark, 2), QRectF(300, 300, 200, 120), tilt.grab, [&] { return now; },
                              &pointer);
        for (int i = 0; i < 60; ++i) {
            now += 1.0 / 120;
            // The place is computed from the total time rather than added up, so it gathers no
            // rounding error.
            ghost.move(QRectF(300 + tilt.speed * now, 300, 200, 120));
            ghost.tick();
        }
        QImage picture = ghost.grab().toImage();
        PictureView view(picture, backdrop);
        shoot(QStringLiteral("legacy-card-ghost"), QString::fromLatin1(tilt.name), view);
        ghost.close();
    }
}

} // namespace

void shootPaperDrag(const ShootFunction& shoot, ColorScheme scheme)
{
    // Chosen once here, so the paper and the ghost stand on the same backdrop.
    const bool dark = scheme == ColorScheme::dark;
    const QColor backdrop = dark ? QColor(30, 30, 32) : QColor(236, 236, 236);
    shootPaperFrames(shoot, dark, backdrop);
    shootLegacyGhost(shoot, dark, backdrop);
}

} // namespace velm::gallery

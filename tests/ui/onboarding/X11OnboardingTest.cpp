// The onboarding kit on a real X server (Xvfb) with Mesa's software OpenGL:
// the OpenGL aurora against the processor's, and a window driven through
// XTest. CTest runs these through xvfb-run; elsewhere they skip.
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraGlSupport.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraView.h"
#include "ui/motion/MotionClock.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/opengl/module/AuroraGlProgram.h"

#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace velm;
using velm::test::spinFor;
using velm::test::waitUntil;

namespace {

// Compares the name of the platform plugin Qt really loaded, so an offscreen run counts as not on
// X11 even where an X server can be reached.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself and
// ahead of anything that touches the display; inside a helper it would only leave the helper.
#define REQUIRE_X11()                                                                                                  \
    if (!onX11())                                                                                                      \
    GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)"

/// Pointer and keys through the XTest extension, as a user would press them.
class FakeInput {
public:
    // Opens a connection of its own, apart from Qt's, to the server named by DISPLAY. The events
    // therefore travel through the server and reach Qt as those of a real device do. The result is
    // null if there is no server, so ask isOpen() before using any other method.
    FakeInput() : m_display(XOpenDisplay(nullptr)) {}
    ~FakeInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display; }
    // Takes root window pixels. Qt's global positions match them as long as the screen's scale
    // factor is 1.
    void moveTo(QPoint global)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), global.x(), global.y(), 0);
        // Xlib buffers its requests, and nothing else runs on this connection to push them out;
        // without the flush the event could stay in the client.
        XFlush(m_display);
    }
    void click()
    {
        // Press and release of the left button go wherever the pointer is, so moveTo() has to come
        // first.
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
    }
    void controlReturn()
    {
        // XTest wants keycodes, and the server's current keyboard map decides which code a key
        // symbol has.
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode ret = XKeysymToKeycode(m_display, XK_Return);
        // Control goes down first and comes up last, so that Return arrives with the modifier set.
        // A release left out would keep the key held in the server for all later input.
        XTestFakeKeyEvent(m_display, control, True, 0);
        XTestFakeKeyEvent(m_display, ret, True, 0);
        XTestFakeKeyEvent(m_display, ret, False, 0);
        XTestFakeKeyEvent(m_display, control, False, 0);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// Steps a fresh model through the time at 60 frames a second and returns the uniforms of the last
// step, so the result holds what the animation has built up on the way. For less than one step
// (1/60 s) the loop never runs and the uniforms stay zero.
AuroraUniforms frameAt(double seconds, float width, float height)
{
    AuroraModel model(0);
    AuroraConfig config;
    config.pillCenter = {0.5f, 0.7f}; // inside the small frame, so most of it glows
    config.pillHalf = {0.3f, 0.08f};
    config.alpha = 0.9f;
    // The configuration goes in at time 0, before the first advance at 1/60, so each step already
    // runs with it.
    model.apply(config, true, 0);
    AuroraUniforms u{};
    // The slack makes up for the rounding in the running sum: 2.5 seconds are 150 steps, and a sum
    // a hair above 2.5 would otherwise drop the last one.
    for (double t = 1.0 / 60; t <= seconds + 1e-9; t += 1.0 / 60)
        u = model.advance(t, width, height);
    return u;
}

} // namespace

TEST(X11Aurora, OpenGlFrameMatchesTheProcessorFrame)
{
    REQUIRE_X11();
    ASSERT_TRUE(AuroraGlSupport::shared().available) << "Mesa's llvmpipe should compile the aurora";
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    ASSERT_TRUE(context.create());
    // The OpenGL calls below need a current context. The offscreen surface only serves to make it
    // current; the picture goes into the framebuffer object.
    ASSERT_TRUE(context.makeCurrent(&surface));
    const QSize size(64, 48);
    QOpenGLFramebufferObject fbo(size);
    ASSERT_TRUE(fbo.bind());
    QOpenGLFunctions* gl = context.functions();
    // Binding a framebuffer object leaves the viewport as it was, and that starts out at the
    // surface's size, so it is set to the 64 by 48 pixels compared.
    gl->glViewport(0, 0, size.width(), size.height());
    // A new framebuffer's contents are undefined. Clearing to transparent black keeps leftovers
    // out of the colours and the alpha that are compared.
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    AuroraGlProgram program;
    QString error;
    ASSERT_TRUE(program.build(&error)) << error.toStdString();
    // Both renderers get this one set of uniforms, so a difference can only come from how they
    // draw, not from the animation.
    const AuroraUniforms u = frameAt(2.5, 64, 48);
    program.draw(u);
    // toImage() turns OpenGL's bottom-up rows over, so row 0 is the top one here. It is read
    // before the release, while the frame is still bound.
    const QImage gpu = fbo.toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    fbo.release();
    const QImage cpu = AuroraCpuRenderer::render(u, size);

    double sum = 0, alphaSum = 0;
    int off = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = gpu.pixel(x, y), b = cpu.pixel(x, y);
            // Takes the largest of the four channel differences, so that one wrong channel is not
            // thinned out by three right ones: (10, 20, 30, 40) against (12, 20, 45, 40) gives 15,
            // which counts as off.
            const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            sum += worst;
            off += worst > 12;
            alphaSum += qAlpha(b);
        }
    const double pixels = size.width() * size.height();
    // Two blank pictures would agree perfectly, so the processor's frame must first have a mean
    // alpha above 20 of 255.
    ASSERT_GT(alphaSum / pixels, 20) << "the frame has a glow to compare";
    std::printf("mean largest channel difference %.3f, pixels off by more than 12: %.4f\n", sum / pixels, off / pixels);
    // The same math in single precision on both sides; rounding in the hash
    // may move a few noise cells, never the picture.
    EXPECT_LT(sum / pixels, 2.5);
    // Of the 64 × 48 = 3072 pixels at most 92 may be off by more than 12.
    EXPECT_LT(off / pixels, 0.03);
    context.doneCurrent();
}

/// Lets views draw with OpenGL on Mesa's software renderer for one test.
struct SoftwareOpenGlAllowed {
    // The setting is shared by the whole process. The destructor takes it back even when an ASSERT
    // leaves the test early, and it sets false rather than the former value, so these objects
    // should not be nested.
    SoftwareOpenGlAllowed() { AuroraGlSupport::setSoftwareAllowed(true); }
    ~SoftwareOpenGlAllowed() { AuroraGlSupport::setSoftwareAllowed(false); }
};

TEST(X11Aurora, BackdropDrawsOnTheProcessorOverASoftwareRenderer)
{
    REQUIRE_X11();
    const AuroraGlSupport& support = AuroraGlSupport::shared();
    ASSERT_TRUE(support.available);
    ASSERT_TRUE(support.softwareRenderer) << "Xvfb has Mesa's software OpenGL: " << support.renderer.toStdString();
    // Available but not preferred: OpenGL works here, yet a software renderer is passed over until
    // it is allowed as in SoftwareOpenGlAllowed.
    EXPECT_FALSE(support.preferred());
    QWidget window;
    window.resize(240, 300);
    // Asks for OpenGL on purpose, so that ending up on the processor is the view's own decision.
    auto* view = new AuroraView(&window, AuroraView::Backend::openGlWhereAvailable);
    view->resize(window.size());
    window.show();
    // Wait for real frames first; before one is drawn there would be no processor frame to find.
    ASSERT_TRUE(waitUntil([&] { return view->framesDrawn() > 2; }, 5000));
    EXPECT_FALSE(view->usesOpenGl());
    EXPECT_TRUE(window.findChildren<QOpenGLWidget*>().isEmpty());
    EXPECT_FALSE(view->processorFrame().isNull());
    // Only the software rasterisers count as such.
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "swrast"})
        EXPECT_TRUE(AuroraGlSupport::isSoftwareRenderer(QString::fromLatin1(name))) << name;
    // One of these hardware names contains LLVM just as llvmpipe's does, so that word alone must
    // not decide. An empty name does not count as software either.
    for (const char* name :
         {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6)", ""})
        EXPECT_FALSE(AuroraGlSupport::isSoftwareRenderer(QString::fromLatin1(name))) << name;
}

TEST(X11Onboarding, HoverClickShortcutAndGlowOnTheOpenGlPath)
{
    REQUIRE_X11();
    // Stands before the views, so the permission is there when they are made, and as the first
    // local it is taken back after they are gone.
    SoftwareOpenGlAllowed openGl;
    FakeInput input;
    ASSERT_TRUE(input.isOpen());
    // The button reports its hover through the same knobs the glow was given. They are declared
    // before the window, so they outlive the children that are destroyed with it.
    OnboardingKnobs knobs;
    QWidget window;
    window.resize(480, 360);
    auto* glow = new AuroraEdgeGlow(knobs, &window);
    // The glow is not in the layout and gets its size by hand. Being the window's first child, it
    // lies beneath the card and the button.
    glow->setGeometry(window.rect());
    glow->setRespondsToHover(true);
    glow->aurora().setUnderlay(QColor(30, 30, 34));
    auto* column = new QVBoxLayout(&window);
    OnboardingPermissionRow row{QStringLiteral("Microphone"), QStringLiteral("To hear you."),
                                QStringLiteral("mic.fill"), QColor(Qt::red)};
    // The stretch takes the spare height and leaves the card and the button at the bottom.
    column->addStretch();
    column->addWidget(new OnboardingPermissionCard(knobs, row));
    auto* button = new OnboardingContinueButton(knobs, QStringLiteral("Continue"));
    button->setBoostsAurora(true);
    column->addWidget(button, 0, Qt::AlignHCenter);
    int actions = 0;
    // Counts the mouse click and the shortcut alike, hence 1 after the first and 2 after the
    // second.
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++actions; });
    window.show();
    window.activateWindow();
    // The window handle does not exist until the native window is made, so it is checked before it
    // is asked. Input sent before the window is on the screen would miss it.
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000));
    EXPECT_TRUE(glow->aurora().usesOpenGl());
    // Small auroras (keycaps) share the processor's workers: no context each.
    AuroraView keycap(&window);
    EXPECT_FALSE(keycap.usesOpenGl());
    // The single OpenGL widget is the glow's; the keycap has added none.
    EXPECT_EQ(window.findChildren<QOpenGLWidget*>().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > 3; }, 5000)) << "the glow draws on its own";

    input.moveTo(button->mapToGlobal(button->rect().center()));
    // The motion comes back from the server on Qt's own connection, so it is seen only after the
    // event loop has run. The same holds for the click and the keys below.
    ASSERT_TRUE(waitUntil([&] { return button->isHovered(); }, 3000));
    EXPECT_TRUE(knobs.ctaHovered());
    EXPECT_FLOAT_EQ(glow->aurora().config().hoverTarget, 1) << "the glow swells under a boosting button";
    input.click();
    ASSERT_TRUE(waitUntil([&] { return actions == 1; }, 3000));
    // A click goes to the window under the pointer, but keys go to the one with the keyboard
    // focus. Sent too early, Control+Return would be lost.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 3000));
    input.controlReturn();
    ASSERT_TRUE(waitUntil([&] { return actions == 2; }, 3000));
    // This point is inside the window but away from the button, so the hover has to end by leaving
    // the button, not the window.
    input.moveTo(window.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(waitUntil([&] { return !button->isHovered(); }, 3000));
    EXPECT_FALSE(knobs.ctaHovered());
}

TEST(X11Onboarding, GlowStopsDrawingWhileTheWindowIsMinimised)
{
    REQUIRE_X11();
    // Minimising needs a window manager.
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("openbox is not installed (scripts/install-deps)");
    // Declared outside the inner block, so the window manager still runs while the window is
    // minimised, restored and destroyed. If an ASSERT returns early, QProcess kills it in its
    // destructor.
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(5000));
    spinFor(800); // it takes the screen over
    {
        OnboardingKnobs knobs;
        QWidget window;
        window.resize(320, 240);
        auto* glow = new AuroraEdgeGlow(knobs, &window);
        glow->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > 3; }, 5000));
        EXPECT_TRUE(glow->aurora().isRunning());

        window.showMinimized();
        ASSERT_TRUE(waitUntil([&] { return !glow->aurora().isRunning(); }, 5000)) << "paused when minimised";
        // A frame already under way when the view stopped may still be counted; let it finish
        // before taking the number to compare with.
        spinFor(200);
        const int minimised = glow->aurora().framesDrawn();
        // At 60 frames a second this pause would add about 36 frames, so a view that kept on
        // drawing cannot go unnoticed.
        spinFor(600);
        EXPECT_EQ(glow->aurora().framesDrawn(), minimised) << "a minimised window costs no frames";

        window.showNormal();
        ASSERT_TRUE(waitUntil([&] { return glow->aurora().isRunning(); }, 5000));
        // The counter runs on across the pause, so the new frames are counted from the number
        // noted while minimised.
        EXPECT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > minimised + 3; }, 5000));
    }
    manager.terminate();
    // Wait for the end: another window manager cannot take the screen over while this one still
    // holds it.
    manager.waitForFinished(5000);
}

namespace {

/// WCAG's relative luminance of an sRGB colour.
double luminance(const QColor& colour)
{
    // Undoes the sRGB curve, which is a straight line near black and a power above it: 30 of 255
    // is 0.118 and becomes about 0.013. Alpha is ignored, so a translucent colour must be blended
    // first.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    // The order of the two colours does not matter, as the lighter one is put on top: equal
    // colours give 1, black and white 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage grabScreen(const QRect& area)
{
    // Window 0 is the whole screen, so this reads what is really shown there, with anything that
    // lies over the area, and not what a widget would paint if asked.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// The mean colour of `area` in `image`.
QColor meanOf(const QImage& image, const QRect& area)
{
    // The area must not be empty and must lie within the image. QRect's right and bottom are the
    // last pixels inside, hence the <= in both loops.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

// The onboarding's glow as the window shows it, drawn by OpenGL and by the
// processor, light and dark: the same picture, and a heading's text colour
// stands out 4.5:1 from what is behind it.
TEST(X11Onboarding, TheOpenGlGlowShowsTheSamePictureAsTheProcessorsInBothAppearances)
{
    REQUIRE_X11();
    ASSERT_TRUE(AuroraGlSupport::shared().available) << "Mesa's llvmpipe should compile the aurora";
    const SoftwareOpenGlAllowed openGlHere;       // the OpenGL picture is the one compared
    setMotionClockForTesting([] { return 4.0; }); // both pictures of one moment
    struct Appearance {
        const char* name;
        QColor window;
        QColor text;
    };
    // The text colours are translucent, 217 of 255 or about 85 %, so how they look depends on what
    // is behind them; textOver below works that out.
    const Appearance appearances[] = {{"light", QColor(245, 245, 245), QColor(0, 0, 0, 217)},
                                      {"dark", QColor(30, 30, 32), QColor(255, 255, 255, 217)}};
    for (const Appearance& appearance : appearances) {
        SCOPED_TRACE(appearance.name);
        const bool dark = QLatin1String(appearance.name) == QLatin1String("dark");
        QPalette palette;
        palette.setColor(QPalette::Window, appearance.window);
        palette.setColor(QPalette::WindowText, appearance.text);
        OnboardingKnobs knobs;
        const QSize size(320, 240);
        QWidget onGl;
        onGl.setPalette(palette);
        // The first window spans x 20 to 339 and the second starts at 400, so neither covers the
        // other in the screen grabs.
        onGl.setGeometry(QRect(QPoint(20, 20), size));
        auto* glow = new AuroraEdgeGlow(knobs, &onGl);
        glow->setGeometry(onGl.rect());
        QWidget onProcessor;
        onProcessor.setPalette(palette);
        onProcessor.setGeometry(QRect(QPoint(400, 20), size));
        auto* processor = new AuroraView(&onProcessor, AuroraView::Backend::processor);
        processor->setGeometry(onProcessor.rect());
        // The glow gets only the knobs and its parent's palette, while the bare view is handed the
        // configuration of the same appearance, so both should show the same thing.
        processor->setConfig(AuroraEdgeGlow::makeConfig(knobs, dark, false, false));
        onGl.show();
        onProcessor.show();
        ASSERT_TRUE(waitUntil([&] {
            return onGl.windowHandle()->isExposed() && onProcessor.windowHandle()->isExposed() &&
                   glow->aurora().framesDrawn() > 2 && processor->framesDrawn() > 2;
        }));
        // Without this the processor's picture might be compared with itself.
        ASSERT_TRUE(glow->aurora().usesOpenGl());
        // Cuts the picture into 8 × 6 = 48 blocks of 40 pixels and averages each, so that a few
        // differing noise cells do not matter but a shifted or missing glow does.
        const auto blocks = [&](const QImage& image) {
            QList<QColor> means;
            for (int y = 0; y + 40 <= size.height(); y += 40)
                for (int x = 0; x + 40 <= size.width(); x += 40)
                    means << meanOf(image, QRect(x, y, 40, 40));
            return means;
        };
        // Painted and flushed to the screen: wait until both pictures settle on it.
        QList<QColor> gl, cpu;
        // Grabs both windows anew on each try. The lists live outside the lambda, so a failure can
        // report the colours of the last try.
        const bool alike = waitUntil([&] {
            gl = blocks(grabScreen(onGl.geometry()));
            cpu = blocks(grabScreen(onProcessor.geometry()));
            for (int i = 0; i < gl.size(); ++i) {
                const int worst =
                    std::max({std::abs(gl[i].red() - cpu[i].red()), std::abs(gl[i].green() - cpu[i].green()),
                              std::abs(gl[i].blue() - cpu[i].blue())});
                if (worst > 16)
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(alike) << "top-left block: OpenGL " << gl.value(0).name().toStdString() << ", processor "
                           << cpu.value(0).name().toStdString();
        // Where the headings stand (the upper half), on either picture.
        const QImage shownGl = grabScreen(onGl.geometry());
        const QImage shownCpu = grabScreen(onProcessor.geometry());
        // 280 by 100 pixels: the upper half without a margin of 20 at the top and the sides.
        const QRect headings(20, 20, size.width() - 40, size.height() / 2 - 20);
        // The text colour as drawn over what is behind it.
        const auto textOver = [&](const QColor& behind) {
            // Plain source-over blending. With a bare light window behind, 245 of 255, black text
            // comes out at about 0.14 grey, a contrast of roughly 14.
            const qreal a = appearance.text.alphaF();
            return QColor::fromRgbF(appearance.text.redF() * a + behind.redF() * (1 - a),
                                    appearance.text.greenF() * a + behind.greenF() * (1 - a),
                                    appearance.text.blueF() * a + behind.blueF() * (1 - a));
        };
        // Goes by pointer so that the message can tell from the address which picture failed.
        for (const QImage* shown : {&shownGl, &shownCpu}) {
            const QColor behind = meanOf(*shown, headings);
            EXPECT_GE(contrast(textOver(behind), behind), 4.5)
                << (shown == &shownGl ? "OpenGL" : "processor") << " behind " << behind.name().toStdString();
        }
    }
    setMotionClockForTesting({});
}

TEST(X11Onboarding, GlowStopsDrawingWhileAnotherWindowCoversItWholly)
{
    REQUIRE_X11();
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("openbox is not installed (scripts/install-deps)");
    QProcess manager;
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(5000));
    spinFor(800); // it takes the screen over
    {
        OnboardingKnobs knobs;
        QWidget window;
        // The position is fixed because the overlaps below are reckoned from it: the window spans
        // x 200 to 519 and y 200 to 439.
        window.setGeometry(200, 200, 320, 240);
        auto* glow = new AuroraEdgeGlow(knobs, &window);
        glow->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > 3; }, 5000));

        // Partly covered it still shows, so it still moves.
        QWidget corner;
        // Reaches to x 269 and y 239, so it hides only about 70 by 40 pixels at the top left.
        corner.setGeometry(150, 150, 120, 90);
        corner.show();
        ASSERT_TRUE(waitUntil([&] { return corner.windowHandle()->isExposed(); }, 5000));
        const int partly = glow->aurora().framesDrawn();
        EXPECT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > partly + 3; }, 5000));

        QWidget cover;
        // Spans x 100 to 699 and y 100 to 599, which takes in the whole window with room for a
        // frame.
        cover.setGeometry(100, 100, 600, 500);
        cover.show();
        cover.raise();
        ASSERT_TRUE(waitUntil([&] { return !glow->aurora().isRunning(); }, 5000)) << "paused when covered";
        // Qt still calls the window exposed, so the pause cannot have come from its expose state;
        // code that relied on that alone would keep drawing.
        EXPECT_TRUE(window.windowHandle()->isExposed()) << "Qt itself does not tell";
        const int covered = glow->aurora().framesDrawn();
        spinFor(600);
        EXPECT_EQ(glow->aurora().framesDrawn(), covered) << "a covered window costs no frames";

        cover.hide();
        // The small window still lies over the corner, so being partly covered must be enough to
        // start again.
        ASSERT_TRUE(waitUntil([&] { return glow->aurora().isRunning(); }, 5000));
        EXPECT_TRUE(waitUntil([&] { return glow->aurora().framesDrawn() > covered + 3; }, 5000));
    }
    manager.terminate();
    manager.waitForFinished(5000);
}

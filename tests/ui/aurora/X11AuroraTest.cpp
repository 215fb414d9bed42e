// The glow on a real X server (Xvfb) with Mesa's software OpenGL: the
// OpenGL shapes against the processor's, the processing glow drawn with
// OpenGL at half scale, and a driver that cannot build the program. CTest
// runs these through xvfb-run; elsewhere they skip.
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraGlSupport.h"
#include "ui/aurora/AuroraPipelineBuilder.h"
#include "ui/aurora/AuroraProcessing.h"
#include "ui/opengl/OpenGlRenderingModule.h"
#include "ui/opengl/module/AuroraGlProgram.h"

#include "AuroraFrames.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::auroraFrameAt;
using velm::test::meanAlpha;
using velm::test::waitUntil;

namespace {

// GTEST_SKIP returns from the function it stands in, so this belongs at the top level of a test
// body, ahead of any OpenGL or window work; inside a helper it would leave the helper and the test
// would go on. The semicolon comes from the place of use.
#define REQUIRE_X11()                                                                                                  \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                                       \
    GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)"

/// Lets views draw with OpenGL on Mesa's software renderer for one test.
struct SoftwareOpenGlAllowed {
    // The switch is static, shared by the whole process, and the destructor sets it to false
    // instead of restoring an earlier value, so scopes must not nest. Declare it before the
    // window: locals die in reverse order, so the views are gone before the switch flips back.
    SoftwareOpenGlAllowed() { AuroraGlSupport::setSoftwareAllowed(true); }
    ~SoftwareOpenGlAllowed() { AuroraGlSupport::setSoftwareAllowed(false); }
};

/// A driver whose compiler rejects the program.
class FailingPipelineBuilder final : public AuroraPipelineBuilder {
public:
    // Writes through the error pointer unconditionally, so the caller has to pass a string. The
    // log check in the test searches for the start of this text, so the two must change together.
    bool build(AuroraGlProgram&, AuroraMask, QString* error) override
    {
        ++attempts;
        *error = QStringLiteral("0:1(1): error: injected compiler failure");
        return false;
    }
    // Read after the fallback, to show that the injected builder was really asked.
    int attempts = 0;
};

} // namespace

TEST(X11AuroraShapes, OpenGlFramesMatchTheProcessorFrames)
{
    REQUIRE_X11();
    ASSERT_TRUE(AuroraGlSupport::shared().available) << "Mesa's llvmpipe should compile the glow";
    QOpenGLContext context;
    QOffscreenSurface surface;
    // Gives the context something to be current on without a window; the pixels themselves go to
    // the framebuffer object in the loop.
    surface.create();
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    const QSize size(96, 64);
    AuroraConfig border = AuroraProcessing::auroraConfig(true);
    border.pillCorner = 0.2f;
    border.edgeReach = 0.2f;
    const struct {
        AuroraMask mask;
        AuroraConfig config;
        // In image rows counted from the top: the first rectangle is rows 56 to 63, the last eight
        // of 64, and the second is rows 0 to 3 between columns 8 and 87, clear of the corners.
        QRect lit; ///< where the frame must glow
    } cases[] = {
        {AuroraMask::bottomEdge, AuroraProcessing::auroraConfig(false), QRect(0, 56, 96, 8)},
        {AuroraMask::border, border, QRect(8, 0, 80, 4)},
    };
    for (const auto& c : cases) {
        // Made inside the loop, like the program, so both are released while the context is still
        // current.
        QOpenGLFramebufferObject fbo(size);
        ASSERT_TRUE(fbo.bind());
        QOpenGLFunctions* gl = context.functions();
        gl->glViewport(0, 0, size.width(), size.height());
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        AuroraGlProgram program;
        QString error;
        ASSERT_TRUE(program.build(&error, c.mask)) << error.toStdString();
        // One set of uniforms feeds both renderers, so a difference comes from the drawing and not
        // from the input.
        const AuroraUniforms u = auroraFrameAt(c.config, 2.5, 96, 64);
        program.draw(u);
        // toImage flips OpenGL's bottom-up rows, so row 0 is the top here as in the processor's
        // image and pixels can be compared by position.
        const QImage gpu = fbo.toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        fbo.release();
        const QImage cpu = AuroraCpuRenderer::render(u, size, nullptr, c.mask);
        double sum = 0;
        int off = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = gpu.pixel(x, y), b = cpu.pixel(x, y);
                // The largest difference among the four channels: (10, 20, 30, 40) against (12,
                // 20, 45, 40) gives 15, which adds 15 to the sum and one to the pixels that are
                // off.
                const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                sum += worst;
                off += worst > 12;
            }
        const double pixels = size.width() * size.height();
        // Two blank images would agree perfectly, so each must first be shown to glow.
        EXPECT_GT(meanAlpha(gpu, c.lit), 20) << int(c.mask);
        EXPECT_GT(meanAlpha(cpu, c.lit), 20) << int(c.mask);
        // The same single-precision math on both sides; rounding in the hash
        // may move a few noise cells, never the picture.
        EXPECT_LT(sum / pixels, 2.5) << int(c.mask);
        // Of the 96 x 64 = 6144 pixels, at most 184 may differ by more than 12.
        EXPECT_LT(off / pixels, 0.03) << int(c.mask);
    }
    context.doneCurrent();
}

TEST(X11AuroraProcessing, DrawsWithOpenGlAtHalfScaleOverItsUnderlay)
{
    REQUIRE_X11();
    SoftwareOpenGlAllowed openGl;
    test::LogCapture log;
    QWidget window;
    window.resize(366, 320);
    auto* glow = new AuroraProcessing(&window);
    glow->setGeometry(window.rect());
    glow->setUnderlay(QColor(20, 22, 30));
    window.show();
    ASSERT_TRUE(glow->usesOpenGl());
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() > 5; }, 20000));
    EXPECT_TRUE(glow->isRunning());
    auto* surface = window.findChild<QOpenGLWidget*>();
    ASSERT_NE(surface, nullptr);
    // Measured in the surface's own pixels, which need not match the window's, so the areas below
    // are taken from the size of this image.
    const QImage shown = surface->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // Mean of the three colour channels over an area. QRect's bottom and right are inclusive,
    // hence the <= in the loops. An area filled with the underlay gives (20 + 22 + 30) / 3 = 24.
    auto brightness = [&](QRect area) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                sum += qRed(shown.pixel(x, y)) + qGreen(shown.pixel(x, y)) + qBlue(shown.pixel(x, y));
        return sum / (3.0 * area.width() * area.height());
    };
    const double top = brightness(QRect(0, 0, shown.width(), shown.height() / 3));
    const double bottom = brightness(QRect(0, shown.height() - 12, shown.width(), 12));
    EXPECT_NEAR(top, (20 + 22 + 30) / 3.0, 3) << "the underlay where there is no glow";
    EXPECT_GT(bottom, top + 25) << "the glow along the bottom";
    // Read before the view is deleted, as the upper limit for the count in the log.
    const int drawn = glow->framesDrawn();
    delete glow;
    const QStringList lines = log.linesContaining(QStringLiteral("[Aurora] frames="));
    ASSERT_EQ(lines.size(), 1);
    // Takes what follows "frames=" up to the next space: "frames=42 rest" gives 42. Text that is
    // no number becomes 0, so this check rejects it too.
    EXPECT_GT(lines[0].section(QStringLiteral("frames="), 1).section(QLatin1Char(' '), 0, 0).toInt(), 0);
    EXPECT_LE(lines[0].section(QStringLiteral("frames="), 1).section(QLatin1Char(' '), 0, 0).toInt(), drawn);
}

TEST(X11AuroraProcessing, AProgramTheDriverCannotBuildIsLoggedAndTheProcessorDraws)
{
    REQUIRE_X11();
    SoftwareOpenGlAllowed openGl;
    test::LogCapture log;
    // The view is handed a bare pointer to this, so it is declared before the window and outlives
    // the view the window owns.
    FailingPipelineBuilder failing;
    QWidget window;
    window.resize(240, 160);
    auto* glow = new AuroraProcessing(&window);
    ASSERT_TRUE(glow->usesOpenGl());
    // Set before the window is shown, while the view still reports OpenGL, so the switch to the
    // processor happens during drawing.
    glow->setPipelineBuilder(&failing);
    glow->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !glow->usesOpenGl() && glow->framesDrawn() > 3; }, 20000));
    EXPECT_GE(failing.attempts, 1);
    // One line, however many attempts the builder counted.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Aurora] pipeline build failed: 0:1(1): error: injected")).size(), 1);
    EXPECT_FALSE(glow->processorFrame().isNull());
    EXPECT_GT(meanAlpha(glow->processorFrame(),
                        QRect(0, glow->processorFrame().height() - 6, glow->processorFrame().width(), 6)),
              20);
}

TEST(X11AuroraProcessing, WithoutTheOpenGlModuleTheProcessorDraws)
{
    REQUIRE_X11();
    SoftwareOpenGlAllowed openGl;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Names a file in a new, empty folder, so there is no module to load. The paths are static and
    // must be set before the view is made.
    OpenGlRenderingModule::setSearchPaths({folder.filePath(OpenGlRenderingModule::fileName())});
    QWidget window;
    window.resize(240, 160);
    auto* glow = new AuroraProcessing(&window);
    glow->setGeometry(window.rect());
    window.show();
    // Results are gathered first, then the view is deleted and the paths are emptied, and the
    // checks come last: a failing ASSERT returns at once and would leave the changed paths to
    // later tests.
    const bool usedOpenGl = glow->usesOpenGl();
    const bool drew = waitUntil([&] { return glow->framesDrawn() > 3; }, 20000);
    const QImage frame = glow->processorFrame();
    delete glow;
    OpenGlRenderingModule::setSearchPaths({});
    EXPECT_FALSE(usedOpenGl);
    ASSERT_TRUE(drew);
    EXPECT_EQ(window.findChild<QOpenGLWidget*>(), nullptr);
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(meanAlpha(frame, QRect(0, frame.height() - 6, frame.width(), 6)), 20) << "the glow along the bottom";
}

TEST(X11AuroraProcessing, WithoutAnUnderlayTheViewsBeneathShowThrough)
{
    REQUIRE_X11();
    SoftwareOpenGlAllowed openGl;
    QWidget window;
    window.resize(300, 240);
    // Siblings stack in the order they are made, so this one lies under the glow.
    auto* beneath = new QWidget(&window);
    beneath->setGeometry(window.rect());
    beneath->setAutoFillBackground(true);
    QPalette red = beneath->palette();
    red.setColor(QPalette::Window, QColor(200, 30, 30));
    beneath->setPalette(red);
    auto* glow = new AuroraProcessing(&window);
    glow->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(glow->usesOpenGl());
    ASSERT_TRUE(waitUntil([&] { return glow->framesDrawn() > 5; }, 20000));
    QScreen* screen = window.screen();
    QImage shot;
    // What the X server shows once the window has been composed with a glow frame.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // An empty or partial grab counts as not ready yet, which also keeps the pixel reads
            // below inside the image.
            if (shot.width() < 300 || shot.height() < 240)
                return false;
            const QRgb top = shot.pixel(150, 20), bottom = shot.pixel(150, 236);
            // The upper point must still be the red of the widget beneath, (200, 30, 30), which an
            // opaque surface would hide. Four rows above the lower edge blue must exceed the top's
            // by more than 20, so above 50 if the top reads 30.
            return qRed(top) > 180 && qGreen(top) < 60 && (qBlue(bottom) > qBlue(top) + 20);
        },
        20000))
        << "top " << std::hex << shot.pixel(150, 20) << " bottom " << shot.pixel(150, 236);
}

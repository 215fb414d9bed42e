/*
 * Checks on a real X server that the separately loaded OpenGL module is found and draws the genie,
 * and that its absence leaves the animation to the raster renderer. Both tests set the module's
 * search paths through a scoped guard, then ask for the module before they read the OpenGL probe.
 * The first goes on to draw a picture in an overlay and reads a pixel back; the second goes
 * through the renderer choice and checks the type it returns. The search paths belong to the whole
 * process, so the guard has to live as long as the checks that depend on them.
 */
#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/GenieOverlay.h"
#include "ui/motion/GenieRasterRenderer.h"
#include "ui/motion/GenieRendererChoice.h"
#include "ui/motion/OpenGlProbe.h"
#include "ui/opengl/OpenGlRenderingModule.h"

#include "../motion/GenieTestPicture.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velm;
using velm::test::testPicture;
using velm::test::waitUntil;

namespace {

/// Points the loader at `paths` for the test's scope; the default places
/// (and a fresh probe) afterwards.
class ModulePaths {
public:
    // The setter is static, so the change reaches beyond this object. An empty list selects the
    // default places, which is why the destructor passes one and why a guard built with {} tests
    // the defaults.
    explicit ModulePaths(const QStringList& paths) { OpenGlRenderingModule::setSearchPaths(paths); }
    ~ModulePaths() { OpenGlRenderingModule::setSearchPaths({}); }
};

} // namespace

TEST(X11OpenGlRenderingModule, TheBuildTreesModuleIsFoundAndDrawsTheGenie)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)";
    const ModulePaths defaults({});
    // The test program is not beside the module: the build tree's place finds it.
    const QStringList paths = OpenGlRenderingModule::searchPaths();
    ASSERT_FALSE(paths.isEmpty());
    // Order matters: the first path is the place beside the program, where nothing is expected,
    // and the last is the build tree's. A module copied next to the test program would fail this
    // line.
    EXPECT_FALSE(QFileInfo::exists(paths.first())) << paths.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(paths.last())) << paths.last().toStdString();
    ASSERT_NE(OpenGlRenderingModule::rendering(), nullptr);
    const OpenGlProbe& probe = OpenGlProbe::shared();
    ASSERT_TRUE(probe.contextAvailable) << "Mesa's llvmpipe should give a context";
    EXPECT_TRUE(probe.compiles("genie"));
    EXPECT_TRUE(probe.compiles("aurora"));
    EXPECT_GT(probe.maxTextureSize, 0);

    GenieOverlay::Options options{QRect(300, 100, 400, 300), QRectF(620, 560, 80, 28)};
    auto overlay = GenieOverlay::create(options, [](GenieRenderInputs in) { return GenieGlRenderer::create(in); });
    ASSERT_TRUE(overlay);
    auto* renderer = dynamic_cast<GenieGlRenderer*>(&overlay->renderer());
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->loadTexture(testPicture(QSize(400, 300))));
    overlay->attach();
    // Shown whole (the overlay fades it in as it reveals).
    renderer->setOpacity(1);
    // The window system exposes the panel in its own time, so the frame is taken after both the
    // exposure and the context have arrived.
    ASSERT_TRUE(waitUntil([&] { return overlay->panel()->isExposed() && renderer->hasContext(); }, 3000));
    const QImage frame = renderer->renderFrame();
    ASSERT_FALSE(frame.isNull());
    const QRectF shape = overlay->maskPath().boundingRect();
    // Alpha runs from 0 to 255. A frame left transparent would read 0 at the centre of the mask's
    // bounds.
    EXPECT_EQ(qAlpha(frame.pixel(shape.center().toPoint())), 255) << "the snapshot is drawn";
}

TEST(X11OpenGlRenderingModule, AMissingModuleIsLoggedOnceAndTheAnimationsDrawOnTheProcessor)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run by the integration test under xvfb-run)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::LogCapture log;
    // The file name is the real one but the folder is new and empty, so the load fails for want of
    // a file.
    const ModulePaths missing({folder.filePath(OpenGlRenderingModule::fileName())});
    EXPECT_EQ(OpenGlRenderingModule::rendering(), nullptr);
    // The second request must give null again without a second log line, which the count of 1
    // below confirms.
    EXPECT_EQ(OpenGlRenderingModule::rendering(), nullptr);
    EXPECT_EQ(log->count(QStringLiteral("The OpenGL module could not be loaded")), 1);
    EXPECT_NE(log->levelOf(QStringLiteral("The OpenGL module could not be loaded")), LogLevel::error)
        << "nothing the user can act on";

    EXPECT_FALSE(OpenGlProbe::shared().contextAvailable);
    EXPECT_FALSE(GenieGlSupport::shared().available);
    // The genie draws with the raster painter.
    EXPECT_TRUE(GenieRendererChoice::raster());
    EXPECT_TRUE(GenieRendererChoice::available());
    GenieRenderInputs inputs;
    inputs.layout = genie::makeGenieLayout(genie::Rect{300, 100, 400, 300}, genie::Rect{620, 560, 80, 28},
                                           genie::GenieShadow::keyWindow);
    // Asking for the OpenGL renderer directly gives null, while the choice below still returns a
    // working renderer for the same inputs.
    EXPECT_EQ(GenieGlRenderer::create(inputs), nullptr);
    const auto chosen = GenieRendererChoice::make(inputs);
    EXPECT_NE(dynamic_cast<GenieRasterRenderer*>(chosen.get()), nullptr);
}

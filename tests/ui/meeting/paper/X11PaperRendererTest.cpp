#include "ui/meeting/paper/PaperRenderer.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// A context on an off-screen surface and a 600 x 600 target: the hand in
// its middle, a 200 x 120 card grabbed at its centre.
struct GlFixture {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    std::unique_ptr<PaperRenderer> renderer;

    bool open()
    {
        surface.create();
        if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
            return false;
        target = std::make_unique<QOpenGLFramebufferObject>(600, 600);
        renderer = PaperRenderer::create();
        return renderer != nullptr;
    }
    ~GlFixture()
    {
        if (context.makeCurrent(&surface)) {
            renderer.reset();
            target.reset();
            context.doneCurrent();
        }
    }
    QImage frame(const PaperSheet& sheet, PaperFrameLook look)
    {
        look.pixelWidth = 600;
        look.pixelHeight = 600;
        look.originX = 300;
        look.originY = 300;
        renderer->draw(sheet, look, target->handle(), 600, 600);
        return target->toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
};

QImage card(QColor colour, QColor top = {})
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    // A band along the top edge tells which way up the card is drawn.
    if (top.isValid())
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixelColor(x, y, top);
    return image;
}

// Rows of the picture run top-down; the sheet's y runs up from the bottom.
int alphaAt(const QImage& image, int x, int yUp) { return image.pixelColor(x, image.height() - 1 - yUp).alpha(); }

} // namespace

TEST(X11PaperRenderer, DrawsTheCardOverItsShadowAndNothingElse)
{
    GlFixture gl;
    if (!gl.open())
        GTEST_SKIP() << "no OpenGL context here";
    const PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.5f});
    PaperFrameLook look;
    look.shadowOpacity = 1;
    look.shadowBlur = 2;
    look.shadowOffset = 20;

    // Before the snapshot: nothing drawn, no mesh built.
    gl.frame(sheet, look);
    EXPECT_EQ(gl.renderer->indexCount(), 0);

    ASSERT_TRUE(gl.renderer->loadPaper(card(QColor(250, 240, 200), QColor(30, 60, 200))));
    const QImage picture = gl.frame(sheet, look);
    EXPECT_EQ(gl.renderer->indexCount(), 4608);
    EXPECT_EQ(gl.renderer->shadowSize(), QSize(300, 300));

    // The card spans x 200...400 and y 240...360 (y up).
    const QColor middle = picture.pixelColor(300, 300);
    EXPECT_NEAR(middle.red(), 250, 3);
    EXPECT_NEAR(middle.green(), 240, 3);
    EXPECT_EQ(middle.alpha(), 255);
    // The snapshot's top band at the card's top, not its bottom.
    EXPECT_NEAR(picture.pixelColor(300, 600 - 1 - 352).blue(), 200, 3);
    EXPECT_NEAR(picture.pixelColor(300, 600 - 1 - 248).red(), 250, 3);
    // Clear far from the card.
    for (const QPoint p : {QPoint(5, 5), QPoint(595, 5), QPoint(5, 595), QPoint(150, 300), QPoint(450, 300)})
        EXPECT_EQ(alphaAt(picture, p.x(), p.y()), 0) << p.x() << "," << p.y();
    // The shadow lies 20 points below the card: under its bottom edge, not above its top.
    EXPECT_GT(alphaAt(picture, 300, 230), 100);
    EXPECT_EQ(alphaAt(picture, 300, 372), 0);
}

TEST(X11PaperRenderer, AVanishedSheetLeavesATransparentFrame)
{
    GlFixture gl;
    if (!gl.open())
        GTEST_SKIP() << "no OpenGL context here";
    ASSERT_TRUE(gl.renderer->loadPaper(card(Qt::white)));
    const PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.5f});
    PaperFrameLook look;
    look.shadowOpacity = 0.14f;
    look.shadowBlur = 12;
    look.shadowOffset = 5;
    look.vanish = 1;
    const QImage picture = gl.frame(sheet, look);
    int maxAlpha = 0;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            maxAlpha = std::max(maxAlpha, picture.pixelColor(x, y).alpha());
    EXPECT_EQ(maxAlpha, 0);
}

TEST(X11PaperRenderer, RefusesAnEmptySnapshotAndShrinksAHugeOne)
{
    GlFixture gl;
    if (!gl.open())
        GTEST_SKIP() << "no OpenGL context here";
    EXPECT_FALSE(gl.renderer->loadPaper(QImage()));
    EXPECT_FALSE(gl.renderer->hasPaper());
    GLint limit = 0;
    gl.context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    QImage wide(limit + 1, 4, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    EXPECT_TRUE(gl.renderer->loadPaper(wide));
}

#include "ui/opengl/module/PaperRenderer.h"
#include "ui/meeting/paper/PaperSheet.h"
#include "ui/meeting/paper/PaperUniforms.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

#include <functional>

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

namespace {

// Runs a drag at `speed` points per second for `seconds`, at 120 Hz.
void drag(PaperSheet& sheet, QVector2D speed, double seconds)
{
    double t = sheet.time;
    QVector2D hand = sheet.hand;
    for (int i = 0; i < int(seconds * 120); ++i) {
        t += 1.0 / 120;
        hand += speed / 120.f;
        sheet.moveHand(hand, t);
        sheet.step(1 / 120.f);
    }
}

struct ReferenceCase {
    const char* name;
    std::function<void(PaperSheet&, PaperFrameLook&)> set;
};

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b, QPoint* where)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                    std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
            if (d > largest) {
                largest = d;
                *where = {x, y};
            }
        }
    return largest;
}

} // namespace

// Frames at set moments of a drag against pictures kept in data/, a quarter
// of the frame's size so they stay a few kilobytes. After a deliberate change
// to the look, write them anew with
//   VELM_UPDATE_PAPER_REFERENCES=1 ctest -R velm_ui_meeting_tests_x11
// and look at them before committing.
TEST(X11PaperRenderer, FramesMatchTheReferencePictures)
{
    GlFixture gl;
    if (!gl.open())
        GTEST_SKIP() << "no OpenGL context here";
    ASSERT_TRUE(gl.renderer->loadPaper(card(QColor(250, 240, 200), QColor(30, 60, 200))));
    const ReferenceCase cases[] = {
        {"rest", [](PaperSheet&, PaperFrameLook&) {}},
        {"tilted", [](PaperSheet& s, PaperFrameLook&) { drag(s, {1600, 0}, 0.3); }},
        {"curled", [](PaperSheet& s, PaperFrameLook&) { drag(s, {0, -2400}, 0.12); }},
        {"half-vanished",
         [](PaperSheet& s, PaperFrameLook& look) {
             drag(s, {600, 0}, 0.2);
             look.vanish = 0.5f;
         }},
        {"dark", [](PaperSheet&, PaperFrameLook& look) { look.darkPaper = true; }},
    };
    const QDir data(QStringLiteral(VELM_PAPER_REFERENCE_DIR));
    const bool update = qEnvironmentVariableIsSet("VELM_UPDATE_PAPER_REFERENCES");
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaperSheet sheet(25, 33, {200, 120}, {0.5f, 0.8f});
        sheet.moveHand({0, 0}, 0);
        PaperFrameLook look;
        look.cornerRadius = 9;
        look.shadowOpacity = 0.3f;
        look.shadowBlur = 12;
        look.shadowOffset = 8;
        c.set(sheet, look);
        const QImage frame = gl.frame(sheet, look).scaled(150, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString path = data.filePath(QStringLiteral("paper-%1.png").arg(QString::fromLatin1(c.name)));
        if (update) {
            ASSERT_TRUE(QDir().mkpath(data.path()));
            ASSERT_TRUE(frame.save(path));
            continue;
        }
        const QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << qPrintable(path);
        ASSERT_EQ(reference.size(), frame.size());
        QPoint where;
        // Software and hardware rasterisers differ by a few levels at edges.
        EXPECT_LE(largestDifference(frame, reference.convertToFormat(frame.format()), &where), 24)
            << "at " << where.x() << "," << where.y();
    }
}

/*
 * Runs the ghost in a real window on an X11 display, with scripted time and a scripted mouse
 * button, and skips on other platforms. One case follows a drag from the first frame to the
 * landing, one strands the ghost, and one withholds the OpenGL module. Simulated time moves only
 * by changing now, while exposure, drawing and window moves happen in real time and are therefore
 * waited for.
 */
#include "platform/fake/ScriptedPointerQuery.h"
#include "support/EventLoop.h"
#include "ui/meeting/paper/MeetingNoteCardGhost.h"
#include "ui/opengl/OpenGlRenderingModule.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velm;

namespace {

QImage paper()
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    // An opaque colour, so an alpha of 255 in the grabbed frame means paper and 0 means nothing
    // drawn.
    image.fill(QColor(240, 236, 220));
    return image;
}

} // namespace

TEST(X11MeetingNoteCardGhost, FollowsTheHandDrawsPaperAndGoesWhenItLands)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    // The ghost reads now by reference and keeps using pointer; both are declared before it, so
    // they outlive it.
    double now = 10;
    ScriptedPointerQuery pointer;
    pointer.state.primaryDown = true;
    auto ghost = MeetingNoteCardGhost::create(paper(), QRectF(500, 300, 200, 120), {0.5, 0.5}, [&] { return now; },
                                              &pointer);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->window()->width(), 1036);
    // The ghost lies right under the pointer, so it must let input through to the windows below.
    EXPECT_TRUE(ghost->window()->flags() & Qt::WindowTransparentForInput);
    ASSERT_TRUE(test::waitUntil([&] { return ghost->window()->isExposed() && ghost->framesDrawn() > 0; }));
    if (!ghost->paperWorks())
        GTEST_SKIP() << "no OpenGL in this server";

    // The hand sits in the window's middle: the frame has paper there and none in the corner.
    const QImage frame = ghost->grabFrame();
    const double ratio = ghost->window()->devicePixelRatio();
    // 518 is half of the window's 1036 points; the frame is in device pixels, hence the ratio.
    EXPECT_EQ(frame.pixelColor(int(518 * ratio), int(518 * ratio)).alpha(), 255);
    EXPECT_EQ(frame.pixelColor(4, 4).alpha(), 0);

    // Far to the right: the window follows once the hand leaves its band.
    const QPoint before = ghost->window()->position();
    now += 0.5;
    // The hand goes from x = 600 to 1000, beyond the 240 points allowed from the middle, so the
    // window is centred again exactly 400 further right.
    ghost->move(QRectF(900, 300, 200, 120));
    ghost->tick();
    // It moves with the frame drawn for the new place, not before it.
    const int drawn = ghost->framesDrawn();
    EXPECT_TRUE(test::waitUntil([&] { return ghost->window()->position() == before + QPoint(400, 0); }));
    EXPECT_GT(ghost->framesDrawn(), drawn);

    int completions = 0;
    ghost->flyBack(QRectF(500, 300, 200, 120), [&] { ++completions; });
    // Allows at most 240 refreshes, 4 s of simulated time, so a flight that never ends fails the
    // check instead of hanging.
    for (int i = 0; i < 240 && completions == 0; ++i) {
        now += 1.0 / 60;
        ghost->tick();
    }
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(test::waitUntil([&] { return !ghost->window()->isVisible(); }));
}

TEST(X11MeetingNoteCardGhost, AStrandedGhostHidesAndSaysSoOnce)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    double now = 10;
    ScriptedPointerQuery pointer;
    pointer.state.primaryDown = false;
    auto ghost = MeetingNoteCardGhost::create(paper(), QRectF(100, 100, 200, 120), {0.5, 0.5}, [&] { return now; },
                                              &pointer);
    ASSERT_TRUE(ghost);
    int strandings = 0;
    ghost->onStranded = [&] { ++strandings; };
    // No move follows the creation and the button is up, so 1.1 s of silence is enough. The second
    // tick must not report again.
    now += 1.1;
    ghost->tick();
    ghost->tick();
    EXPECT_EQ(strandings, 1);
    EXPECT_FALSE(ghost->window()->isVisible());
}

TEST(X11MeetingNoteCardGhost, WithoutTheOpenGlModuleThereIsNoPaperWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is empty, so the path names a library that does not exist and loading it fails.
    OpenGlRenderingModule::setSearchPaths({folder.filePath(OpenGlRenderingModule::fileName())});
    ScriptedPointerQuery pointer;
    auto ghost = MeetingNoteCardGhost::create(paper(), QRectF(500, 300, 200, 120), {0.5, 0.5}, [] { return 10.0; },
                                              &pointer);
    // The search paths are static and would otherwise carry over into later cases, so they are
    // cleared before the result is checked.
    OpenGlRenderingModule::setSearchPaths({});
    EXPECT_EQ(ghost, nullptr) << "the drag takes the tilting card";
}

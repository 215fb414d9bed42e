// The meeting window's frame: first placement on the pointer's screen, the
// saved frame brought back onto the screens there are, its look with and
// without a compositor, and the close that asks first.
#include "ui/meeting/window/MeetingPanelWindow.h"

#include "ui/kit/CompositorStatus.h"
#include "ui/kit/SettableCompositorWatch.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowPlacement.h"
#include "util/UserDefaults.h"

#include "support/EventLoop.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Two screens side by side; the second has a panel along its top.
const QList<ScreenArea> kScreens{
    {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 860)},
    {QRect(1440, 0, 1920, 1080), QRect(1440, 40, 1920, 1040)},
};

// Answers the close question with `allow`, which refuses until a test sets it. Asking and closing
// are counted apart, so a refused close shows as `asked` rising while `closed` stays.
class AnsweringDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override
    {
        ++asked;
        return allow;
    }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override { ++closed; }
    bool allow = false;
    int asked = 0;
    int closed = 0;
};

class MeetingPanelWindowTest : public ::testing::Test {
protected:
    // Builds a window on the two fixed screens with a compositor the test controls. The saved
    // frame is read during construction, so anything a test wants restored has to be stored before
    // this call.
    std::unique_ptr<MeetingPanelWindow> makeWindow(QPoint pointer, bool composited = true)
    {
        // `m_compositor` takes ownership of the watch on the next line; `m_watch` is only a way to
        // reach it. Another call replaces both, so `m_watch` speaks to the status made last.
        m_watch = new SettableCompositorWatch(composited);
        m_compositor = std::make_unique<CompositorStatus>(std::unique_ptr<CompositorWatch>(m_watch));
        MeetingPanelWindow::Options options;
        options.autosaveName = QStringLiteral("MeetingWindow");
        options.title = QStringLiteral("Meeting");
        options.defaults = &m_defaults;
        options.compositor = m_compositor.get();
        options.screens = [] { return kScreens; };
        // Captured by value because the window may call this after `pointer`, a parameter, has
        // gone.
        options.pointer = [pointer] { return pointer; };
        return std::make_unique<MeetingPanelWindow>(options);
    }
    // Writes under the very key the window reads for its autosave name, replacing what an earlier
    // case stored there.
    void storeFrame(const QString& text)
    {
        m_defaults.setValue(MeetingPanelWindow::frameDefaultsKey(QStringLiteral("MeetingWindow")), text);
    }

    // The windows get plain pointers to these members. They are locals of the test bodies, so they
    // are destroyed before the fixture's members are.
    UserDefaults m_defaults{std::make_unique<InMemoryDefaultsBackend>()};
    SettableCompositorWatch* m_watch = nullptr;
    std::unique_ptr<CompositorStatus> m_compositor;
};

TEST_F(MeetingPanelWindowTest, ANewWindowIsCentredOnTheScreenUnderThePointer)
{
    struct Case {
        const char* name;
        QPoint pointer;
        QPoint origin;
    };
    // The centre is that of the area beside the panels, not of the whole screen, less half of
    // 732x640. On the second screen that is (2400 - 366, 560 - 320) = (2034, 240); on the main one
    // (720 - 366, 430 - 320) = (354, 110), where the full height of 900 would give 130.
    const Case cases[] = {
        {"on the second screen", {2000, 500}, {1440 + 960 - 366, 40 + 520 - 320}},
        {"on the main screen", {10, 10}, {720 - 366, 430 - 320}},
        {"between screens: the main one", {-50, -50}, {720 - 366, 430 - 320}},
    };
    for (const Case& c : cases) {
        auto window = makeWindow(c.pointer);
        EXPECT_EQ(window->size(), QSize(732, 640)) << c.name;
        EXPECT_EQ(window->pos(), c.origin) << c.name;
        EXPECT_FALSE(window->restoredFrame()) << c.name;
    }
    auto window = makeWindow({0, 0});
    EXPECT_EQ(window->minimumSize(), QSize(440, 420));
    EXPECT_EQ(window->windowTitle(), "Meeting");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The `unique_ptr` owns the window; if Qt deleted it on close as well, it would be freed
    // twice.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(MeetingPanelWindowTest, ASavedFrameComesBackFittedToTheScreens)
{
    struct Case {
        const char* name;
        QString stored;
        bool restored;
        QRect frame;
    };
    // The text is x, y, width, height. A frame is moved only as far as it must be: x 5000 becomes
    // 3360 - 732 = 2628 while y stays 300. Its size is held between the 440x420 minimum and the
    // screen's free area, so 1500x2000 shrinks to 1440x860.
    const Case cases[] = {
        {"on a screen", "100 120 800 600", true, {100, 120, 800, 600}},
        {"on the second screen", "1600 200 700 700", true, {1600, 200, 700, 700}},
        {"off every screen: onto the nearest", "5000 300 732 640", true, {1440 + 1920 - 732, 300, 732, 640}},
        {"above the screens", "200 -2000 732 640", true, {200, 0, 732, 640}},
        {"larger than its screen", "0 0 1500 2000", true, {0, 0, 1440, 860}},
        {"smaller than the minimum", "10 10 100 100", true, {10, 10, 440, 420}},
        {"not a frame", "wide and tall", false, {}},
        {"too few numbers", "1 2 3", false, {}},
    };
    for (const Case& c : cases) {
        storeFrame(c.stored);
        auto window = makeWindow({2000, 500});
        EXPECT_EQ(window->restoredFrame(), c.restored) << c.name;
        // Text that cannot be read leaves the window where a new one would go, centred under the
        // pointer on the second screen at (2034, 240).
        if (c.restored)
            EXPECT_EQ(window->geometry(), c.frame) << c.name;
        else
            EXPECT_EQ(window->geometry(), QRect(QPoint(1440 + 960 - 366, 40 + 520 - 320), QSize(732, 640))) << c.name;
    }
}

TEST_F(MeetingPanelWindowTest, MovingTheShownWindowSavesItsFrameUnderItsName)
{
    auto window = makeWindow({10, 10});
    const QString key = MeetingPanelWindow::frameDefaultsKey(QStringLiteral("MeetingWindow"));
    EXPECT_EQ(key, "windowFrames/MeetingWindow");
    EXPECT_FALSE(m_defaults.contains(key)) << "an unshown window saves nothing";
    window->show();
    window->setGeometry(200, 150, 900, 700);
    // Polls, since the frame need not be stored by the time `setGeometry` returns.
    ASSERT_TRUE(test::waitUntil([&] { return m_defaults.stringValue(key) == "200 150 900 700"; }))
        << m_defaults.stringValue(key).toStdString();
    window->hide();
    // The pointer is on the other screen now, so landing at (200, 150) can only come from the
    // saved frame and not from centring.
    auto again = makeWindow({2000, 500});
    EXPECT_EQ(again->geometry(), QRect(200, 150, 900, 700));
}

TEST_F(MeetingPanelWindowTest, WithoutACompositorTheWindowIsOpaqueAndCutToItsCorners)
{
    for (const bool composited : {true, false}) {
        auto window = makeWindow({10, 10}, composited);
        window->show();
        EXPECT_EQ(window->isOpaque(), !composited);
        QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and `render` leaves those it does not paint as they
        // were; the alpha checks need a known transparent start.
        picture.fill(Qt::transparent);
        window->render(&picture);
        const QColor centre = picture.pixelColor(366, 320);
        if (composited) {
            // In Qt an empty mask means the window is not cut at all.
            EXPECT_TRUE(window->mask().isEmpty()) << "the compositor draws the corners";
            EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0) << "a see-through corner";
            EXPECT_GT(centre.alpha(), 200) << "the plate under the content";
        } else {
            EXPECT_FALSE(window->mask().contains(QPoint(1, 1))) << "the corner is cut away";
            EXPECT_TRUE(window->mask().contains(QPoint(366, 320)));
            EXPECT_EQ(centre.alpha(), 255);
        }
    }
    // A compositor that goes away while the window is up.
    auto window = makeWindow({10, 10}, true);
    window->show();
    // Checked with no event processing in between: the shown window has to change its look within
    // this call.
    m_watch->setComposited(false);
    EXPECT_TRUE(window->isOpaque());
    EXPECT_FALSE(window->mask().contains(QPoint(1, 1)));
}

TEST_F(MeetingPanelWindowTest, SquareContentIsCutToAllFourRoundedCorners)
{
    for (const bool composited : {true, false}) {
        auto window = makeWindow({10, 10}, composited);
        auto* content = new QWidget;
        auto* fill = new QWidget(content);
        // A plain child widget paints no background of its own without this, and there would be no
        // red to look for.
        fill->setAutoFillBackground(true);
        QPalette palette = fill->palette();
        palette.setColor(QPalette::Window, Qt::red);
        fill->setPalette(palette);
        // Larger than the window, so that the content reaches past all four corners and only the
        // window's own cutting can keep red out of them.
        fill->setGeometry(0, 0, 2000, 2000);
        window->setContent(content);
        window->show();
        QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        window->render(&picture);
        // Mirrors the (1, 1) corner: with a width of 732 the last pixel is 731, and one in from it
        // is 730.
        const int right = window->width() - 2;
        const int bottom = window->height() - 2;
        for (const QPoint corner : {QPoint(1, 1), QPoint(right, 1), QPoint(1, bottom), QPoint(right, bottom)}) {
            EXPECT_NE(picture.pixelColor(corner), QColor(Qt::red))
                << "composited " << composited << " at " << corner.x() << "," << corner.y();
            // Only a compositor can show a see-through corner; without one the corner need only be
            // free of the content's red.
            if (composited) {
                EXPECT_EQ(picture.pixelColor(corner).alpha(), 0)
                    << "see-through at " << corner.x() << "," << corner.y();
            }
        }
        EXPECT_EQ(picture.pixelColor(366, 320), QColor(Qt::red));
        // Just inside each corner's curve the content shows.
        EXPECT_EQ(picture.pixelColor(10, bottom - 9), QColor(Qt::red));
        EXPECT_EQ(picture.pixelColor(right - 9, bottom - 9), QColor(Qt::red));
    }
}

// A repaint of part of the window (a level meter, the clock) draws the
// plate there as the whole window's paint does, at its corners too.
TEST_F(MeetingPanelWindowTest, APartialRepaintDrawsThePlateAsAWholeOneDoes)
{
    auto window = makeWindow({10, 10}, true);
    window->show();
    // Paints only the window's own background, leaving out its children. `render` puts the
    // region's top left at the given offset, so passing that same point keeps each part at its
    // place in the window.
    const auto paint = [&](const QRegion& region) {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
        return image;
    };
    const QImage whole = paint(QRegion(window->rect()));
    const int w = window->width();
    const int h = window->height();
    const QRect parts[] = {{300, 10, 30, 18},        {2, 300, 20, 20},       {w - 40, h / 2, 38, 10}, {0, 0, 40, 40},
                           {w - 30, h - 30, 30, 30}, {200, h - 20, 100, 20}, {30, 30, w - 60, h - 60}};
    for (const QRect& part : parts) {
        const QImage partial = paint(QRegion(part));
        // Only the part itself is compared, as the rest of the partial image stays transparent.
        EXPECT_TRUE(partial.copy(part) == whole.copy(part)) << part.x() << "," << part.y();
    }
    // Two blank images would also be equal, so this makes sure the plate was really drawn, with
    // its corner left clear.
    EXPECT_EQ(whole.pixelColor(1, 1).alpha(), 0);
    EXPECT_GT(whole.pixelColor(w / 2, h / 2).alpha(), 200);
}

TEST_F(MeetingPanelWindowTest, TheUsersCloseAsksTheDelegateAndTheWindowOutlivesIt)
{
    // Declared before the window so that it outlives it; the window is given only its address.
    AnsweringDelegate delegate;
    auto window = makeWindow({10, 10});
    // A QPointer turns null when its object is destroyed, so it can tell a hidden window from a
    // deleted one.
    QPointer<MeetingPanelWindow> alive(window.get());
    window->setDelegate(&delegate);
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(window->isVisible()) << "refused";
    EXPECT_EQ(delegate.closed, 0);

    delegate.allow = true;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate.closed, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive) << "kept for the next show";

    // A direct close does not ask.
    delegate.allow = false;
    // The delegate would refuse now, so a direct close that asked would leave the window up and
    // raise `asked` to 3. `windowWillClose` is still called, taking `closed` to 2.
    window->show();
    window->closeDirectly();
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_EQ(delegate.closed, 2);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MeetingPanelWindowTest, ContentFillsTheWindowUnderTheEdgeGrips)
{
    auto window = makeWindow({10, 10});
    auto* content = new QWidget;
    window->setContent(content);
    window->show();
    window->resize(800, 700);
    // The grips lie over the content and take no room from it, so it gets the full 800x700.
    EXPECT_EQ(content->geometry(), QRect(0, 0, 800, 700));
    // The edges resize: what is under the very edge is a grip, not the content.
    EXPECT_NE(window->childAt(0, 350), content);
    // The last pixel of the bottom right corner, as coordinates run from 0 to 799 and 0 to 699.
    EXPECT_NE(window->childAt(799, 699), content);
    EXPECT_EQ(window->childAt(400, 350), content);
}

} // namespace
} // namespace velm

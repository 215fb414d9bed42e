// The translucent windows on a real desktop (Xvfb with openbox), grabbed
// from the root window: without a compositing manager nothing black shows
// around their rounded shapes; once xcompmgr runs they are translucent again.
#include "PillFakes.h"
#include "support/EventLoop.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/DynamicRecorderPanel.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/recording/ModeSwitchView.h"
#include "ui/windows/FloatingPanel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <memory>

using namespace velm;

namespace {

/// A plain window filling the screen behind the subjects.
class Backdrop : public QWidget {
public:
    // Frameless, so no title bar or border of another colour enters the grabs. Magenta is (255, 0,
    // 255), far from near-black, so a pixel showing the backdrop can't be counted as a black one.
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        setColor(Qt::magenta);
    }
    // The fill colour takes effect only with autoFillBackground on. `update()` merely schedules
    // the repaint, so a caller must poll the screen for the new colour instead of grabbing at
    // once.
    void setColor(const QColor& color)
    {
        QPalette palette;
        palette.setColor(QPalette::Window, color);
        setPalette(palette);
        setAutoFillBackground(true);
        update();
    }
};

/// One window under test, shown: the top level and, for a translucent one,
/// a point (window coordinates) where the desktop behind should show through.
struct Shown {
    // The callable holds a raw pointer into what `keepAlive` owns, so call it, and use the widget
    // it returns, only while this `Shown` exists.
    std::function<QWidget*()> window;
    std::optional<QPoint> translucentPoint;
    // Type-erased owner: a `shared_ptr<void>` still runs the deleter of the type it was made from,
    // so each show function can hand over a different rig. The window goes away when the test's
    // `Shown` does.
    std::shared_ptr<void> keepAlive;
};

class ModeSwitchContent final : public WindowContentProvider {
public:
    QWidget* createContent(QWidget* parent) override
    {
        auto* view = new ModeSwitchView(DelayScheduler::qtTimers(), parent);
        view->setRows({{QStringLiteral("voice"), QStringLiteral("Voice"), QStringLiteral("mic.fill")},
                       {QStringLiteral("email"), QStringLiteral("Email"), QStringLiteral("envelope.fill")}},
                      QStringLiteral("voice"));
        return view;
    }
};

struct Subject {
    const char* name;
    // Builds a new window at each call, so no two tests share one.
    std::function<Shown()> show;
    /// Keeps a cut with a compositor too (the pill takes clicks only on its body).
    bool cutWhenComposited = false;
    /// See-through with a compositor (pop-up lists and the recording window are opaque).
    bool translucent = false;
};

Shown showPill()
{
    // The recorder is built from the members above it, so it must stay declared last: members are
    // constructed in order and destroyed in reverse, which makes it the first to go.
    struct Rig {
        RecorderPillState state;
        test::FakeMeeting meeting;
        NotificationCenter bus;
        DynamicRecorder recorder{{state, meeting, bus, DelayScheduler::qtTimers(), {}, nullptr, nullptr}};
    };
    auto rig = std::make_shared<Rig>();
    rig->state.setSnapPointID(20);
    rig->recorder.show();
    DynamicRecorder* recorder = &rig->recorder;
    return {[recorder] { return static_cast<QWidget*>(recorder->panel()); }, std::nullopt, rig};
}

Shown showModeSwitcher()
{
    auto content = std::make_shared<ModeSwitchContent>();
    auto window = std::make_shared<FloatingPanel>(content.get(), QPoint(200, 200), QSize(429, 160), 16);
    window->present(false);
    FloatingPanel* raw = window.get();
    // The pair's members are destroyed in reverse order, the window (second) before the content
    // provider (first) whose raw pointer it was given. Swapping them would end the provider while
    // the window still exists.
    return {[raw] { return static_cast<QWidget*>(raw); }, std::nullopt,
            std::make_shared<std::pair<std::shared_ptr<ModeSwitchContent>, std::shared_ptr<FloatingPanel>>>(content,
                                                                                                            window)};
}

Shown showPickerList()
{
    // Content that draws nothing itself, like the microphone list.
    auto environment = std::make_shared<PanelEnvironment>(DelayScheduler::qtTimers());
    auto* content = new QWidget;
    // A plain QWidget without a layout has no valid size hint, so the size is set here.
    content->setFixedSize(220, 140);
    auto panel = std::make_shared<Panel>(std::nullopt, false, content, *environment);
    panel->showAt(QPointF(700, 300));
    Panel* raw = panel.get();
    // The environment comes first in the pair so that it outlives the panel, which was given a
    // reference to it.
    return {[raw] { return static_cast<QWidget*>(raw); }, std::nullopt,
            std::make_shared<std::pair<std::shared_ptr<PanelEnvironment>, std::shared_ptr<Panel>>>(environment, panel)};
}

/// A hint's content without text: dark glyphs would read as black.
class BlankHint final : public QWidget {
public:
    QSize sizeHint() const override { return {TooltipPanel::kContentWidth, 60}; }
};

Shown showHintBubble()
{
    auto* content = new BlankHint;
    auto panel = std::make_shared<TooltipPanel>(QStringLiteral("owner"));
    panel->setContent(content, HoverTooltipPlacement::above);
    panel->runEntrance(false);
    panel->move(400, 200);
    panel->show();
    TooltipPanel* raw = panel.get();
    return {[raw] { return static_cast<QWidget*>(raw); }, std::nullopt, panel};
}

// Only the pill sets the two flags. The others keep both false, so under a compositor they must
// lose their mask, and the colour sampling is skipped for them.
const Subject kSubjects[] = {{"pill", showPill, true, true},
                             {"mode switcher", showModeSwitcher},
                             {"picker list", showPickerList},
                             {"hint bubble", showHintBubble}};

/// openbox, started beside the test, has announced itself on the root window.
bool windowManagerRuns()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    // The 0 (only_if_exists) makes the server create the atom if needed, so a reply comes even
    // before a window manager has used the name. The length leaves out the terminating null: 24
    // characters of a 25-byte array.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(kName) - 1, kName), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Reads without deleting (first 0), from offset 0, one 32-bit unit: a single window id. If the
    // property isn't set yet, the reply has length zero and the function returns false, so it can
    // be polled.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    const bool set = property && xcb_get_property_value_length(property) > 0;
    // XCB replies are malloc'ed and belong to the caller; freeing a null one is harmless.
    std::free(property);
    return set;
}

// All three channels must be below 16: (15, 15, 15) counts, (16, 0, 0) does not.
bool nearBlack(QRgb pixel)
{
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

QImage grabDesktop(const QRect& area)
{
    // Window 0 is the root, so the grab holds what is really on screen, with whatever lies behind
    // the subject, and not the widget's own painting. RGB32 pixels read back with alpha 255, which
    // lets them be compared directly with `QColor::rgb()`.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// The points of `window`'s frame that are near-black.
int blackPixels(QWidget* window)
{
    const QImage image = grabDesktop(window->geometry());
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            black += nearBlack(image.pixel(x, y)) ? 1 : 0;
    }
    return black;
}

class X11GlassWindows : public ::testing::TestWithParam<Subject> {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, but TearDown
        // still runs.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(test::waitUntil(windowManagerRuns, 10000)) << "openbox (scripts/install-deps)";
        // openbox announces itself a little before it takes windows on: a
        // window mapped in between may never be exposed, so map it again.
        bool exposed = false;
        for (int attempt = 0; attempt < 5 && !exposed; ++attempt) {
            // Showing a widget that is already visible maps nothing, hence the hide first. Each
            // try waits up to 2 seconds.
            backdrop.hide();
            backdrop.show();
            exposed = QTest::qWaitForWindowExposed(&backdrop, 2000);
        }
        ASSERT_TRUE(exposed);
        backdrop.lower();
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion leaves the compositor running, and the next test
        // expecting none on the display would then fail. After a complete run it has already
        // finished and this is skipped.
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished(5000);
        }
    }
    Backdrop backdrop;
    QProcess compositor;
};

} // namespace

TEST_P(X11GlassWindows, WithoutACompositorNoBlackShowsAroundTheShape)
{
    ASSERT_FALSE(CompositorStatus::shared().isComposited()) << "openbox alone composes nothing";
    Shown shown = GetParam().show();
    QWidget* window = shown.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_FALSE(window->mask().isEmpty()) << "cut to its shape";
    // A mask covering the whole frame would leave no outside pixels, and the check below would
    // pass without testing anything.
    ASSERT_NE(window->mask(), QRegion(window->rect())) << "rounded, not the whole frame";
    // Wait for the painting to reach the screen, then look.
    test::waitUntil([&] { return blackPixels(window) == 0; }, 3000);
    // This new grab decides the result; the wait above may time out without failing the test.
    const QImage image = grabDesktop(window->geometry());
    int black = 0;
    int outsideNotBackdrop = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            black += nearBlack(pixel) ? 1 : 0;
            // Mask and image share window coordinates. Black is counted over the whole frame, but
            // the exact backdrop colour is required only outside the mask: the corner pixel (0, 0)
            // of a rounded window must be pure magenta, while its body may have any colour that
            // isn't near-black.
            if (!window->mask().contains(QPoint(x, y)) && pixel != QColor(Qt::magenta).rgb())
                ++outsideNotBackdrop;
        }
    }
    EXPECT_EQ(black, 0) << GetParam().name;
    EXPECT_EQ(outsideNotBackdrop, 0) << GetParam().name << ": the desktop shows outside the shape";
}

TEST_P(X11GlassWindows, AWindowShownFollowsACompositorStartingAndStopping)
{
    const QString program = qEnvironmentVariable("VELM_XCOMPMGR");
    if (program.isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/install-deps)";
    Shown shown = GetParam().show();
    QWidget* window = shown.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_FALSE(window->mask().isEmpty());

    compositor.start(program, {});
    ASSERT_TRUE(compositor.waitForStarted());
    // A started process isn't yet a compositing one, so the status is polled before anything is
    // expected of the window.
    ASSERT_TRUE(test::waitUntil([] { return CompositorStatus::shared().isComposited(); }, 10000));
    // See-through again: the shape's cut is gone (the pill keeps its input cut).
    if (!GetParam().cutWhenComposited) {
        EXPECT_TRUE(test::waitUntil([&] { return window->mask().isEmpty(); }));
    }

    if (GetParam().translucent) {
        // The desktop behind shows through the body: two backdrops, two colours.
        const QRect body = window->mask().boundingRect();
        // Half the body's height in from the left, at mid-height, clears a rounded end. For a mask
        // 80 by 30 at (100, 50) that is (115, 64) in the window, then mapped to the screen for the
        // grab.
        const QPoint probe = window->mapToGlobal(QPoint(body.left() + body.height() / 2, body.center().y()));
        auto sample = [&] { return grabDesktop(QRect(probe, QSize(1, 1))).pixel(0, 0); };
        ASSERT_TRUE(test::waitUntil([&] { return !nearBlack(sample()); }));
        const QRgb onMagenta = sample();
        backdrop.setColor(Qt::cyan);
        // The body itself doesn't change, so a new colour at the probe can only come from the
        // backdrop behind it. An opaque body would keep its colour until the wait runs out.
        EXPECT_TRUE(test::waitUntil([&] { return sample() != onMagenta; })) << GetParam().name;
        backdrop.setColor(Qt::magenta);
    }

    compositor.terminate();
    ASSERT_TRUE(compositor.waitForFinished(5000));
    ASSERT_TRUE(test::waitUntil([] { return !CompositorStatus::shared().isComposited(); }, 10000));
    // Both conditions are polled together, since the mask can return before the repainted pixels
    // reach the screen. With the mask still empty, the grab isn't made.
    EXPECT_TRUE(test::waitUntil([&] { return !window->mask().isEmpty() && blackPixels(window) == 0; }, 3000))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Windows, X11GlassWindows, ::testing::ValuesIn(kSubjects),
                         [](const ::testing::TestParamInfo<Subject>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "mode switcher" becomes "modeswitcher". Names must stay
                             // unique once their spaces are removed.
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

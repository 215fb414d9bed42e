// Under Xvfb with a window manager: the styled note in a real window, and
// real wheel gestures from the X server over a wide table.
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/WideTableOverlay.h"

#include "velmomarkdown/TokenBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

using namespace velm;
using namespace velmomarkdown;

namespace {

// Sends pointer and wheel input over its own X connection. The server delivers a wheel button to
// the window under the pointer, so pointer() has to come before wheel().
struct X11MarkdownSurfaceFixture : ::testing::Test {
    Display* display = nullptr;

    void SetUp() override
    {
        // After a skip TearDown still runs with `display` null, hence the check there.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }
    void pointer(QPoint global)
    {
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XFlush(display);
    }
    // X buttons 4 to 7 are the wheel: up, down, left, right.
    void wheel(unsigned button)
    {
        // One notch of the wheel is a press and a release of its button; the flush sends both at
        // once to the server.
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
        XFlush(display);
    }
};

} // namespace

TEST_F(X11MarkdownSurfaceFixture, WheelOverAWideTableScrollsTheTableNotThePage)
{
    MarkdownEditorConfiguration config;
    QString text = QStringLiteral("# Notes\n\nA **wide** table:\n\n| Region | Q1 | Q2 | Q3 | Q4 | Owner | Notes |\n"
                                  "|---|---|---|---|---|---|---|\n"
                                  "| North | 120 | 135 | 150 | 171 | Ann | steady growth through the whole year |\n\n");
    // Eighty items make the page much taller than the 300 pixel window, so a vertical wheel has
    // somewhere to go.
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("- line %1 of the rest of the note\n").arg(i);
    MarkdownTextEdit edit;
    edit.setConfiguration(config);
    // Narrow enough that the seven columns do not fit, which gives the overlay a sideways range.
    edit.resize(420, 300);
    edit.setPlainText(text);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(QStringLiteral("DejaVu Sans"), 13, config);
    edit.document()->setDefaultFont(body.font);
    MarkdownRunApplier applier(edit.document());
    MarkdownStyler::Request request;
    request.text = text;
    request.ranges = {{0, int(text.size())}};
    request.body = body;
    request.configuration = &config;
    // Measured after the window is exposed, so the viewport has its real size. The styler gets
    // this width less both document margins.
    const double width = edit.viewport()->width() - 2 * edit.document()->documentMargin();
    request.layout = MarkdownStyler::LayoutMetrics{width, 0, double(edit.viewport()->width()), 0};
    request.tokens = TokenBuilder::sharedMarkdownTokens(text);
    applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                  Appearance::light);
    (void)edit.document()->documentLayout()->documentSize();
    // The overlays need finished line positions, which the documentSize() call above forces Qt to
    // compute.
    edit.updateWideTableOverlays();
    ASSERT_EQ(edit.wideTableOverlays().size(), 1);
    WideTableOverlay* overlay = edit.wideTableOverlays()[0];
    ASSERT_TRUE(test::waitUntil([&] { return overlay->isVisible(); }));

    // A point in the middle across and a third of the way down, so it lies well inside the
    // overlay. The mapping needs the overlay in its final place, hence the wait before it.
    const QPoint over = overlay->mapToGlobal(QPoint(overlay->width() / 2, overlay->height() / 3));
    pointer(over);
    // The wheel events must not be sent until the pointer has arrived, or they could go to
    // whatever window it was over before.
    ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == over; }));
    const int page = edit.verticalScrollBar()->value();
    wheel(7);
    // Waiting for the table to move shows that the event was handled, so an unchanged page
    // afterwards means more than an event still on its way.
    ASSERT_TRUE(test::waitUntil([&] { return overlay->horizontalScrollBar()->value() > 0; }));
    EXPECT_EQ(edit.verticalScrollBar()->value(), page) << "a sideways wheel does not move the page";

    // Taken after the sideways scroll, so the vertical wheel is checked against a table already
    // moved from its start: it must neither move it further nor set it back.
    const int table = overlay->horizontalScrollBar()->value();
    wheel(5);
    ASSERT_TRUE(test::waitUntil([&] { return edit.verticalScrollBar()->value() > page; }));
    EXPECT_EQ(overlay->horizontalScrollBar()->value(), table) << "a vertical wheel leaves the table";
}

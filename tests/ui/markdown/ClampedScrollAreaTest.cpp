/*
 * Checks a scroll area that keeps its offset within the height its document reports, not within
 * the size of the widget it holds. The area asks for that height through a callback, which the
 * fixture answers from a plain number that tests change at will. A hand-driven scheduler stands in
 * for real time, so the delayed restore after a resize can be stepped through exactly. The last
 * test covers the button placed over code blocks.
 */
#include "ui/markdown/ClampedScrollArea.h"
#include "ui/markdown/CodeBlockButton.h"

#include "ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace velm;

namespace {

// Counts wheel events without swallowing them: returning false lets each event go on to its
// receiver.
class WheelSpy : public QObject {
public:
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        wheels += event->type() == QEvent::Wheel;
        return false;
    }
};

class ClampedScrollAreaTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    QWidget page;
    // The page owns the area. The scheduler is declared before the page and so is destroyed after
    // it, which keeps the area's pointer valid for as long as the area lives.
    ClampedScrollArea* area = new ClampedScrollArea(&page, &scheduler);
    QWidget* content = new QWidget;
    double documentHeight = 1000;

    void SetUp() override
    {
        // Taller than the document's 1000, so the scroll bar can go past the document's end and
        // the clamp has something to correct.
        content->setMinimumHeight(2000);
        area->setWidget(content);
        area->documentHeight = [this] { return documentHeight; };
        area->resize(300, 200);
        page.resize(300, 400);
        page.show();
    }
};

TEST_F(ClampedScrollAreaTest, OffsetStaysInsideTheDocument)
{
    struct Case {
        double document;
        double inset;
        double from;
        double to;
    };
    // The viewport is 200 high, so a document of 1000 ends at offset 800 and 900 is pulled back to
    // it. A document of 100 fits whole and goes to the top, which is 0, or -20 with an inset of
    // 20.
    const Case cases[] = {
        {1000, 0, 700, 700}, {1000, 0, 900, 800},  {100, 0, 50, 0},
        {100, 20, 50, -20},  {1000, 20, -20, -20}, {1000, 20, 500, 500},
    };
    for (const Case& c : cases) {
        documentHeight = c.document;
        area->topInset = c.inset;
        area->setOffset(c.from);
        area->clampScrollPosition();
        EXPECT_EQ(area->offset(), c.to) << c.document << " " << c.inset << " " << c.from;
    }
    // y = -30 with a 20-point inset: the bar cannot go there, the clamp is -20.
    area->topInset = 20;
    area->setOffset(-30);
    area->clampScrollPosition();
    EXPECT_EQ(area->offset(), -20);
}

TEST_F(ClampedScrollAreaTest, RemeasuresBeforeClampingPastTheEnd)
{
    int measured = 0;
    // At 500 the limit would be 300, so 850 is past the end and triggers the measure. The new
    // height of 1100 moves the limit to 900, where 850 fits.
    area->remeasure = [&] {
        ++measured;
        documentHeight = 1100;
    };
    documentHeight = 500;
    area->setOffset(850);
    area->clampScrollPosition();
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(area->offset(), 850) << "kept: the height measured then holds it (500 alone would give 300)";
    area->clampScrollPosition();
    EXPECT_EQ(measured, 1) << "inside the extent no measure is asked for";
}

TEST_F(ClampedScrollAreaTest, FitContentReportsTheWholeHeightAndPassesWheels)
{
    area->fitsContent = true;
    documentHeight = 733.2;
    // The height is rounded up, so the last fraction of a point is not cut off.
    EXPECT_EQ(area->sizeHint().height(), 734);
    WheelSpy spy;
    page.installEventFilter(&spy);
    area->setOffset(0);
    QWheelEvent wheel(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), QPoint(0, -40), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted()) << "left for the parent";
    EXPECT_EQ(area->offset(), 0);
}

TEST_F(ClampedScrollAreaTest, ResizeBurstRestoresTheOffset)
{
    area->setOffset(400);
    area->resize(300, 150);
    area->verticalScrollBar()->setValue(10); // the layout moved it meanwhile
    // This second resize falls in the same burst and must not replace the saved 400 with the 10
    // the bar shows now. The restore is still pending 0.1 after it and done after a further 0.2.
    area->resize(300, 250);
    scheduler.advance(0.1);
    EXPECT_EQ(area->offset(), 10) << "not before the burst ends";
    scheduler.advance(0.2);
    EXPECT_EQ(area->offset(), 400);
    area->fitsContent = true;
    area->verticalScrollBar()->setValue(30);
    area->resize(300, 180);
    scheduler.advance(1);
    EXPECT_EQ(area->offset(), 30) << "fit-content saves nothing";
}

TEST(CodeBlockButtonTest, LanguagePlacementAndClick)
{
    QWidget host;
    host.resize(500, 300);
    CodeBlockButton json({3, QRectF(20, 40, 400, 120), QStringLiteral("json"), QStringLiteral("{}")}, 8, 8, &host);
    json.place();
    EXPECT_EQ(json.languageText(), QStringLiteral("JSON"));
    // QRect::right() is left + width - 1, so one is added to get the true edge: 420 - 8 = 412.
    EXPECT_EQ(json.geometry().right() + 1, 20 + 400 - 8);
    EXPECT_EQ(json.geometry().top(), 40 + 8);
    CodeBlockButton bare({4, QRectF(20, 40, 400, 120), QString(), QStringLiteral("x")}, 8, 8, &host);
    EXPECT_TRUE(bare.languageText().isEmpty());
    EXPECT_LT(bare.sizeHint().width(), json.sizeHint().width());
    EXPECT_EQ(bare.sizeHint().width(), 10 + 16) << "the symbol alone";
    QSignalSpy clicks(&json, &QAbstractButton::clicked);
    json.click();
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace

/*
 * Checks that a region attached to a widget reports the widget's frame in window coordinates
 * through a callback, and that an exclusion zone fed by such reports answers point queries. The
 * first report comes while the region is being constructed, later ones when the frame really
 * changes, and a null rectangle once the widget leaves its window.
 */
#include "ui/kit/CursorRegion.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace velm;

TEST(CursorRegion, ReportsWindowFrameChangesOnceAndEmptyOnLeaving)
{
    QWidget window;
    window.resize(400, 300);
    auto* pill = new QWidget(&window);
    pill->setGeometry(20, 30, 100, 40);
    window.show(); // resizes of hidden widgets are only reported once they show
    std::vector<QRectF> reports;
    auto* region = new CursorRegion(pill, QCursor(Qt::ArrowCursor), [&](QRectF r) { reports.push_back(r); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), QRectF(20, 30, 100, 40));
    EXPECT_EQ(pill->cursor().shape(), Qt::ArrowCursor);

    pill->resize(120, 40);
    pill->resize(120, 40); // same frame: nothing new
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), QRectF(20, 30, 120, 40));

    region->setCursor(QCursor(Qt::PointingHandCursor));
    EXPECT_EQ(pill->cursor().shape(), Qt::PointingHandCursor) << "at once";

    // Also ends the window's ownership of the pill, hence the delete below.
    pill->setParent(nullptr); // leaves the window
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports.back().isNull());
    delete pill;
}

TEST(CursorExclusionZone, FedByARegionAndEmptyExcludesNothing)
{
    auto zone = std::make_shared<CursorExclusionZone>();
    EXPECT_FALSE(zone->contains({5, 5}));
    QWidget window;
    window.resize(400, 300);
    auto* scrim = new QWidget(&window);
    scrim->setGeometry(0, 200, 400, 100);
    new CursorRegion(scrim, QCursor(Qt::ArrowCursor), CursorExclusionZone::feeding(zone));
    // The scrim covers y 200 to 299 of the window, so y 250 falls inside it and y 150 above it.
    EXPECT_TRUE(zone->contains({10, 250}));
    EXPECT_FALSE(zone->contains({10, 150}));
    scrim->setParent(nullptr);
    EXPECT_FALSE(zone->contains({10, 250}));
    delete scrim;
}

#include "util/UtcZone.h"

#include <gtest/gtest.h>

using namespace velm;

// Dates made with utcZone() are UTC dates on every Qt: stored ISO text keeps
// its "Z", and they equal the dates Qt itself makes in UTC.
TEST(UtcZone, MakesUtcDatesWhateverTheQtRelease)
{
    const QDateTime fromMs = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, utcZone());
    const QDateTime fromSeconds = QDateTime::fromSecsSinceEpoch(1'800'000'000, utcZone());
    const QDateTime fromParts(QDate(2027, 1, 15), QTime(8, 0), utcZone());
    for (const QDateTime& date : {fromMs, fromSeconds, fromParts}) {
        EXPECT_EQ(date.timeSpec(), Qt::UTC);
        EXPECT_EQ(date.offsetFromUtc(), 0);
        EXPECT_TRUE(date.toString(Qt::ISODate).endsWith(u'Z')) << date.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(fromMs.toString(Qt::ISODate), QStringLiteral("2027-01-15T08:00:00Z"));
    EXPECT_EQ(fromMs, fromSeconds);
    EXPECT_EQ(fromMs, fromParts);
}

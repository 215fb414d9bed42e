#include "meeting/MeetingCaptureArrivals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velm;

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

} // namespace

// A hundred buffers a second ask the main thread at most once an interval,
// and what it takes counts every one of them.
TEST(MeetingCaptureArrivalsTest, BuffersAskOncePerIntervalAndAllAreTaken)
{
    MeetingCaptureArrivals arrivals(0.05);
    int asks = 0;
    int taken = 0;
    float loudest = 0;
    for (int buffer = 0; buffer < 100; ++buffer) {
        const double uptime = 10.0 + buffer * 0.01;
        const float peak = buffer == 37 ? 0.9f : 0.1f;
        if (arrivals.note(kStart.addMSecs(buffer * 10), uptime, peak, true)) {
            ++asks;
            // The main thread takes what was noted a little later.
            if (buffer % 3 == 0) {
                const auto heard = arrivals.take();
                taken += heard.admitted;
                loudest = std::max(loudest, heard.admittedPeak);
            }
        }
        if (buffer % 5 == 4) { // the owner's own timer
            const auto heard = arrivals.take();
            taken += heard.admitted;
            loudest = std::max(loudest, heard.admittedPeak);
        }
    }
    taken += arrivals.take().admitted;
    EXPECT_EQ(taken, 100);
    EXPECT_FLOAT_EQ(loudest, 0.9f);
    EXPECT_LE(asks, 21); // one second at 50 ms
    EXPECT_GE(asks, 1);
}

TEST(MeetingCaptureArrivalsTest, TakenHoldsTheLastArrivalAndOnlyAdmittedBuffersCount)
{
    MeetingCaptureArrivals arrivals(0.05);
    EXPECT_FALSE(arrivals.take().any);
    EXPECT_TRUE(arrivals.note(kStart, 1.0, 0.2f, true));
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(10), 1.01, 0.7f, false)); // one ask is outstanding
    const MeetingCaptureArrivals::Heard heard = arrivals.take();
    EXPECT_TRUE(heard.any);
    EXPECT_EQ(heard.admitted, 1);
    EXPECT_FLOAT_EQ(heard.peak, 0.7f);         // the silence check hears every buffer
    EXPECT_FLOAT_EQ(heard.admittedPeak, 0.2f); // the level only what the meeting keeps
    EXPECT_EQ(heard.lastAt, kStart.addMSecs(10));
    EXPECT_EQ(heard.lastAdmittedAt, kStart);
    EXPECT_DOUBLE_EQ(heard.lastAdmittedUptime, 1.0);
    EXPECT_FALSE(arrivals.take().any);
    // Within the interval of the last ask: held for the timer; after it: asks again.
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(20), 1.02, 0.1f, true));
    EXPECT_TRUE(arrivals.note(kStart.addMSecs(60), 1.06, 0.1f, true));
    EXPECT_EQ(arrivals.take().admitted, 2);
}

#include "meeting/MeetingCaptureArrivals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velm;

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

} // namespace

// While the owner's timer takes the buffers every interval, a hundred
// buffers a second ask the main thread for nothing, and the timer's takes
// count every one of them.
TEST(MeetingCaptureArrivalsTest, BuffersTakenByTheTimerAskNothingAndAllAreCounted)
{
    MeetingCaptureArrivals arrivals(0.05);
    arrivals.take(10.0);
    int asks = 0;
    int taken = 0;
    float loudest = 0;
    for (int buffer = 0; buffer < 100; ++buffer) {
        const double uptime = 10.0 + buffer * 0.01;
        asks += arrivals.note(kStart.addMSecs(buffer * 10), uptime, buffer == 37 ? 0.9f : 0.1f, true) ? 1 : 0;
        if (buffer % 5 == 4) { // the timer, every 50 ms
            const auto heard = arrivals.take(uptime);
            taken += heard.admitted;
            loudest = std::max(loudest, heard.admittedPeak);
        }
    }
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(taken, 100);
    EXPECT_FLOAT_EQ(loudest, 0.9f);
}

// With no timer taking them, the first buffer asks, and one ask is
// outstanding at a time.
TEST(MeetingCaptureArrivalsTest, WithoutTheTimerABufferAsksOnceUntilTaken)
{
    MeetingCaptureArrivals arrivals(0.05);
    EXPECT_FALSE(arrivals.take(0.5).any);
    EXPECT_TRUE(arrivals.note(kStart, 1.0, 0.2f, true));
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(10), 1.01, 0.7f, false));
    const MeetingCaptureArrivals::Heard heard = arrivals.take(1.02);
    EXPECT_TRUE(heard.any);
    EXPECT_EQ(heard.admitted, 1);
    EXPECT_FLOAT_EQ(heard.peak, 0.7f);         // the silence check hears every buffer
    EXPECT_FLOAT_EQ(heard.admittedPeak, 0.2f); // the level only what the meeting keeps
    EXPECT_EQ(heard.lastAt, kStart.addMSecs(10));
    EXPECT_EQ(heard.lastAdmittedAt, kStart);
    EXPECT_DOUBLE_EQ(heard.lastAdmittedUptime, 1.0);
    EXPECT_FALSE(arrivals.take(1.03).any);
    // Taken just now: held for the timer; two intervals later nothing took them, so it asks.
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(40), 1.04, 0.1f, true));
    EXPECT_TRUE(arrivals.note(kStart.addMSecs(140), 1.14, 0.1f, true));
    EXPECT_EQ(arrivals.take(1.15).admitted, 2);
    // A clock gone backwards asks at once.
    EXPECT_TRUE(arrivals.note(kStart, 0.2, 0.1f, true));
}

// Paced slowly in silence, quiet buffers wait for the slow take; the first
// louder one asks at once, and only once until taken. Paced back, a loud
// buffer waits for the timer again.
TEST(MeetingCaptureArrivalsTest, PacedSlowlyOnlyALouderBufferAsks)
{
    MeetingCaptureArrivals arrivals(0.05);
    arrivals.pace(0.5, 0.003f);
    arrivals.take(10.0);
    int asks = 0;
    for (int buffer = 0; buffer < 90; ++buffer)
        asks += arrivals.note(kStart.addMSecs(buffer * 10), 10.0 + buffer * 0.01, 0.002f, true) ? 1 : 0;
    EXPECT_EQ(asks, 0) << "quiet buffers within two slow intervals";
    EXPECT_TRUE(arrivals.note(kStart.addMSecs(900), 10.9, 0.2f, true));
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(910), 10.91, 0.3f, true));
    const MeetingCaptureArrivals::Heard heard = arrivals.take(10.92);
    EXPECT_EQ(heard.admitted, 92);
    EXPECT_FLOAT_EQ(heard.admittedPeak, 0.3f);

    arrivals.pace(0.05, std::nullopt);
    EXPECT_FALSE(arrivals.note(kStart.addMSecs(930), 10.93, 0.9f, true));
    EXPECT_TRUE(arrivals.note(kStart.addMSecs(1030), 11.03, 0.1f, true)) << "two fast intervals untaken";
}

/*
 * Pins the text, style and ticking flag of the toolbar's status for a set of inputs and a time
 * handed in. The clock is an argument, so elapsed times are exact and no test has to wait. The
 * live timer drops part seconds, a revealed time rounds them, and review shows a title or, if that
 * is blank, a duration.
 */
#include "ui/meeting/toolbar/MeetingToolbarStatus.h"
#include "util/UtcZone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

using Style = MeetingToolbarStatus::Style;

TEST(MeetingToolbarStatusTest, LiveTimerCountsFromTheStartOnTheGivenClock)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, utcZone());
    // 59,600 ms still reads 0:59. A clock that stands before the start gives 0:00, not a negative
    // time.
    const struct {
        qint64 elapsedMs;
        const char* text;
    } cases[] = {{0, "0:00"}, {59'600, "0:59"}, {60'000, "1:00"}, {3'600'000, "1:00:00"}, {-5'000, "0:00"}};
    for (const auto& c : cases) {
        MeetingToolbarStatus::Inputs in;
        in.isLive = true;
        in.phase = MeetingPhase::recording;
        in.recordingStartedAt = start;
        const auto status = MeetingToolbarStatus::forState(in, start.addMSecs(c.elapsedMs));
        EXPECT_EQ(status.text, QLatin1String(c.text)) << c.elapsedMs;
        EXPECT_TRUE(status.ticks);
        EXPECT_EQ(status.style, Style::timestamp);
    }
    MeetingToolbarStatus::Inputs minimising;
    minimising.isLive = true;
    minimising.phase = MeetingPhase::recording;
    minimising.recordingStartedAt = start;
    // During a window transition the text is still worked out, 61 s as 1:01, but the status no
    // longer asks to tick.
    minimising.windowTransitioning = true;
    const auto fixed = MeetingToolbarStatus::forState(minimising, start.addSecs(61));
    EXPECT_EQ(fixed.text, QStringLiteral("1:01"));
    EXPECT_FALSE(fixed.ticks);
}

TEST(MeetingToolbarStatusTest, RevealTimeRoundsWhereTheLiveLabelTruncates)
{
    // Rounding comes before the split into hours and minutes: 3599.5 becomes 3600 and reads
    // 1:00:00. NaN and negative values read 0:00.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{59.6, "1:00"}, {59.4, "0:59"},      {3600, "1:00:00"}, {-3, "0:00"},
                 {0, "0:00"},    {3599.5, "1:00:00"}, {7322, "2:02:02"}, {std::nan(""), "0:00"}};
    for (const auto& c : cases) {
        MeetingToolbarStatus::Inputs in;
        in.phase = MeetingPhase::recording;
        in.revealedTime = c.seconds;
        EXPECT_EQ(MeetingToolbarStatus::forState(in, QDateTime()).text, QLatin1String(c.text)) << c.seconds;
    }
}

TEST(MeetingToolbarStatusTest, ReviewShowsTheTitleOnOneLineOrTheDuration)
{
    // A line break inside the title, \r\n included, becomes one space, and a title of white space
    // counts as none. The duration is then the revealed 65 s when not live, and the session's
    // 120.9 s, cut to 2:00, when live.
    const struct {
        QString name;
        bool isLive;
        QString text;
    } cases[] = {
        {QStringLiteral("  Weekly sync \n"), false, QStringLiteral("Weekly sync")},
        {QStringLiteral("Plan\nfor\r\nQ3"), false, QStringLiteral("Plan for Q3")},
        {QStringLiteral(" \n\t "), false, QStringLiteral("1:05")},
        {QString(), true, QStringLiteral("2:00")},
    };
    for (const auto& c : cases) {
        MeetingToolbarStatus::Inputs in;
        in.phase = MeetingPhase::review;
        in.isLive = c.isLive;
        in.sessionName = c.name;
        in.sessionDuration = 120.9;
        in.revealedTime = 65;
        const auto status = MeetingToolbarStatus::forState(in, QDateTime());
        EXPECT_EQ(status.text, c.text) << c.name.toStdString();
        EXPECT_EQ(status.style, Style::reviewTitle);
        EXPECT_FALSE(status.ticks);
    }
}

} // namespace
} // namespace velm

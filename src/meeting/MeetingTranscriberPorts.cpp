/*
 * Implements the transcriber's real clock on system time and Qt timers, and a diarizer that
 * returns its segments as given.
 */
#include "meeting/MeetingTranscriberPorts.h"

#include <QDateTime>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace velm {

double SystemMeetingClock::now() const
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QCoro::Task<> SystemMeetingClock::sleep(double seconds)
{
    // Negative waits become zero and fractions are cut: 0.0015 s sleeps 1 ms.
    const auto milliseconds = std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
    auto slept = QCoro::sleepFor(milliseconds);
    co_await slept;
}

QCoro::Task<std::vector<RecordingSegment>> UnchangedSegmentsDiarizer::diarize(std::vector<float>,
                                                                              std::vector<RecordingSegment> segments)
{
    co_return segments;
}

} // namespace velm

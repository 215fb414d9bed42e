#pragma once

#include "meeting/speakers/MeetingParticipant.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace velm {

/// A time during which the call application showed one participant as the
/// active speaker.
struct MeetingSpeakerSpan {
    QString name;
    QDateTime start;
    QDateTime end;

    bool operator==(const MeetingSpeakerSpan&) const = default;
    double seconds() const { return double(start.msecsTo(end)) / 1000.0; }
    QJsonObject toJson() const;
    static std::optional<MeetingSpeakerSpan> fromJson(const QJsonObject& object);
};

/// Roster polls turned into speaking spans: a span opens when exactly one
/// participant is flagged speaking, grows while that name stays flagged, and
/// ends at a change, at nobody (or several) speaking, or after a gap without
/// trusted polls. Spans shorter than 0.4 s are dropped; the newest 2,000
/// are kept. Plain value; its owner serialises use.
class MeetingSpeakerTimeline {
public:
    static constexpr double kMinimumSpanSeconds = 0.4;
    static constexpr int kMaximumSpans = 2000;
    static constexpr double kDefaultMaxObservationGap = 1.5;

    void record(const QList<MeetingParticipant>& roster, const QDateTime& at, bool reliable);
    void closeOpenSpan();

    const QList<MeetingSpeakerSpan>& spans() const { return m_spans; }
    QList<MeetingSpeakerSpan> spansIncludingOpen() const;
    const std::optional<MeetingSpeakerSpan>& openSpan() const { return m_openSpan; }
    const std::optional<QDateTime>& lastObservation() const { return m_lastObservation; }
    double maxObservationGap() const { return m_maxObservationGap; }

private:
    QList<MeetingSpeakerSpan> m_spans;
    std::optional<MeetingSpeakerSpan> m_openSpan;
    std::optional<QDateTime> m_lastObservation;
    double m_maxObservationGap = kDefaultMaxObservationGap;
};

} // namespace velm

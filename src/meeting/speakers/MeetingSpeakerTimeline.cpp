/*
 * Turns a series of roster polls into a bounded list of speaking spans, and carries a span to and
 * from JSON. Each poll passes through record(), which opens, extends or ends the one open span;
 * closeOpenSpan() then stores or discards it. Polls are expected in time order, because a span's
 * end is the time of the last poll that confirmed it.
 */
#include "meeting/speakers/MeetingSpeakerTimeline.h"

#include "util/JsonMembers.h"

namespace velm {

QJsonObject MeetingSpeakerSpan::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("start"), start.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("end"), end.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<MeetingSpeakerSpan> MeetingSpeakerSpan::fromJson(const QJsonObject& object)
{
    MeetingSpeakerSpan span;
    QString start;
    QString end;
    if (!readText(object, "name", span.name) || !readText(object, "start", start) || !readText(object, "end", end))
        return std::nullopt;
    span.start = QDateTime::fromString(start, Qt::ISODateWithMs).toUTC();
    span.end = QDateTime::fromString(end, Qt::ISODateWithMs).toUTC();
    if (!span.start.isValid() || !span.end.isValid())
        return std::nullopt;
    return span;
}

void MeetingSpeakerTimeline::record(const QList<MeetingParticipant>& roster, const QDateTime& at, bool reliable)
{
    // Runs before the reliability test, so an unreliable poll can also end a span. With the
    // default gap of 1.5 s, polls at 10.0 s and 12.0 s leave the old span ending at 10.0 s.
    if (m_lastObservation && double(m_lastObservation->msecsTo(at)) / 1000.0 > m_maxObservationGap)
        closeOpenSpan();
    if (!reliable)
        return;
    std::optional<QString> speaker;
    int flagged = 0;
    for (const MeetingParticipant& participant : roster)
        if (participant.isActiveSpeaker) {
            ++flagged;
            speaker = participant.name;
        }
    if (flagged != 1)
        speaker.reset();
    // Reached by reliable polls only, so a run of unreliable ones counts towards the gap.
    m_lastObservation = at;
    if (m_openSpan) {
        if (!speaker) {
            closeOpenSpan();
            return;
        }
        if (*speaker == m_openSpan->name) {
            m_openSpan->end = at;
            return;
        }
        closeOpenSpan();
    }
    // Starts with zero length: a name seen in a single poll is dropped on closing.
    if (speaker)
        m_openSpan = MeetingSpeakerSpan{*speaker, at, at};
}

void MeetingSpeakerTimeline::closeOpenSpan()
{
    if (m_openSpan && m_openSpan->seconds() >= kMinimumSpanSeconds)
        m_spans.append(*m_openSpan);
    m_openSpan.reset();
    if (m_spans.size() > kMaximumSpans)
        m_spans.remove(0, m_spans.size() - kMaximumSpans);
}

QList<MeetingSpeakerSpan> MeetingSpeakerTimeline::spansIncludingOpen() const
{
    QList<MeetingSpeakerSpan> all = m_spans;
    // Same minimum as on closing, so no span is listed here that closing would discard.
    if (m_openSpan && m_openSpan->seconds() >= kMinimumSpanSeconds)
        all.append(*m_openSpan);
    return all;
}

} // namespace velm

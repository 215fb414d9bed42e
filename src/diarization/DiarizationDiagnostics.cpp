/*
 * Turns segments and event lists into variant maps, and keeps an event history from growing
 * without limit while its total still counts the events it has dropped.
 */
#include "diarization/DiarizationDiagnostics.h"

#include "diarization/DiarizationResult.h"

namespace velm {

namespace {
constexpr qsizetype kTrimThreshold = 10000;
} // namespace

void DiarizationEventHistory::append(const QList<QVariantMap>& newEvents)
{
    totalCount += newEvents.size();
    events.append(newEvents);
    // Trims in bulk: 10001 events lose the oldest 5001, and the next trim is about 5000 events
    // away.
    if (events.size() > kTrimThreshold)
        events.remove(0, events.size() - DiarizationDiagnostics::maximumExportedEvents);
}

QVariantMap DiarizationEventHistory::diagnosticDictionary() const
{
    const qsizetype written = std::min(events.size(), DiarizationDiagnostics::maximumExportedEvents);
    QVariantList list;
    list.reserve(written);
    // Starts at the newest events that fit. With 12000 events appended and 6999 still held, 5000
    // are written and omittedCount is 7000, trimmed ones included.
    for (qsizetype i = events.size() - written; i < events.size(); ++i)
        list.append(events[i]);
    return QVariantMap{
        {"totalCount", qint64(totalCount)}, {"omittedCount", qint64(totalCount - written)}, {"events", list}};
}

QVariantList DiarizationDiagnostics::segmentDictionaries(const std::vector<LabeledSegment>& segments)
{
    QVariantList list;
    list.reserve(qsizetype(segments.size()));
    for (const LabeledSegment& segment : segments) {
        list.append(QVariantMap{
            {"start", QVariant(segment.start)}, {"end", QVariant(segment.end)}, {"speaker", segment.speaker}});
    }
    return list;
}

QVariantMap DiarizationDiagnostics::boundedEvents(const QVariantList& events)
{
    const qsizetype omitted = std::max<qsizetype>(0, events.size() - maximumExportedEvents);
    return QVariantMap{
        {"totalCount", qint64(events.size())}, {"omittedCount", qint64(omitted)}, {"events", events.mid(omitted)}};
}

} // namespace velm

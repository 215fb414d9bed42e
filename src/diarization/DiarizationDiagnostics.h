#pragma once

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace velm {

struct LabeledSegment;

/// A bounded list of diagnostic events: trims to the newest 5000 only once
/// it holds more than 10 000, so appending stays amortised constant time.
struct DiarizationEventHistory {
    QList<QVariantMap> events;
    std::int64_t totalCount = 0;

    void append(const QList<QVariantMap>& newEvents);
    /// "totalCount", "omittedCount" and at most 5000 newest "events".
    QVariantMap diagnosticDictionary() const;
    bool operator==(const DiarizationEventHistory&) const = default;
};

/// Helpers that turn timelines and event lists into diagnostic maps.
class DiarizationDiagnostics {
public:
    static constexpr qsizetype maximumExportedEvents = 5000;

    /// One map per segment: "start", "end" (32-bit floats), "speaker".
    static QVariantList segmentDictionaries(const std::vector<LabeledSegment>& segments);
    /// "totalCount" (the list's length), "omittedCount" and the newest 5000 "events".
    static QVariantMap boundedEvents(const QVariantList& events);
};

} // namespace velm

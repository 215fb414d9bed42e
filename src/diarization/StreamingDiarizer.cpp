/*
 * Wraps a channel and keeps the timeline from its latest successful call, so that it can be
 * returned again after finishing and shown in the diagnostics. Samples go through process until
 * finish closes the session; when capturing is on, both also add the channel's evidence to the
 * history that diagnostics reports.
 */
#include "diarization/StreamingDiarizer.h"

#include "diarization/DiarizationError.h"

#include <QVariantList>

namespace velm {

namespace streaming_diarizer {
QStringList sortedLabels(const std::set<QString>& labels)
{
    QStringList list(labels.begin(), labels.end());
    std::sort(list.begin(), list.end());
    return list;
}

QVariantList toVariantList(const QList<QVariantMap>& maps)
{
    QVariantList list;
    list.reserve(maps.size());
    for (const QVariantMap& map : maps)
        list.append(map);
    return list;
}
} // namespace streaming_diarizer

StreamingDiarizer::StreamingDiarizer(std::unique_ptr<DiarizationChannel> channel, bool capturesDiagnostics)
    : m_channel(std::move(channel)), m_capturesDiagnostics(capturesDiagnostics)
{
    // Read once, through the member because the parameter has been moved from. The channel must
    // not be null, and later changes to its configuration are not picked up.
    m_configuration = m_channel->configuration();
    const QVariant backend = m_configuration.value(QStringLiteral("backend"));
    // The type check keeps a number from being converted to text; a missing key gives an invalid
    // QVariant and so "unknown" too.
    m_backend = backend.typeId() == QMetaType::QString ? backend.toString() : QStringLiteral("unknown");
}

std::vector<LabeledSegment> StreamingDiarizer::process(std::span<const float> samples)
{
    if (m_finished)
        throw StreamingDiarizationError::invalidAudio();
    // If the channel throws here, the stored timeline and the history stay as they were.
    std::vector<LabeledSegment> timeline = m_channel->process(samples);
    m_sourceTimeline = std::move(timeline);
    if (m_capturesDiagnostics)
        m_frameHistory.append(m_channel->latestEvidence());
    return m_sourceTimeline;
}

std::vector<LabeledSegment> StreamingDiarizer::finish()
{
    if (m_finished)
        return m_sourceTimeline;
    std::vector<LabeledSegment> timeline = m_channel->finish();
    m_sourceTimeline = std::move(timeline);
    if (m_capturesDiagnostics)
        m_frameHistory.append(m_channel->latestEvidence());
    // Set last, so a finish that throws leaves the session open and can be called again.
    m_finished = true;
    return m_sourceTimeline;
}

QVariantMap StreamingDiarizer::diagnostics(const std::optional<std::vector<LabeledSegment>>& outputTimeline) const
{
    QVariantMap confidence;
    for (const auto& [label, evidence] : m_channel->speakerConfidence())
        confidence.insert(label, evidence.diagnostics());
    // An empty timeline passed in is still used; only nullopt falls back to the stored one.
    const std::vector<LabeledSegment>& output = outputTimeline ? *outputTimeline : m_sourceTimeline;
    return {
        {QStringLiteral("configuration"), m_configuration},
        {QStringLiteral("confirmedIdentities"), streaming_diarizer::sortedLabels(m_channel->confirmedSpeakerIDs())},
        {QStringLiteral("speakerConfidence"), confidence},
        {QStringLiteral("protectedIdentities"),
         streaming_diarizer::sortedLabels(m_channel->protectedVoiceIdentities())},
        {QStringLiteral("rawIdentityTimeline"),
         DiarizationDiagnostics::boundedEvents(
             DiarizationDiagnostics::segmentDictionaries(m_channel->rawIdentityTimeline()))},
        {QStringLiteral("outputTimeline"),
         DiarizationDiagnostics::boundedEvents(DiarizationDiagnostics::segmentDictionaries(output))},
        {QStringLiteral("speechValidationEvidence"),
         DiarizationDiagnostics::boundedEvents(
             streaming_diarizer::toVariantList(m_channel->speechValidationEvidence()))},
        {QStringLiteral("frameEvidence"), m_frameHistory.diagnosticDictionary()},
    };
}

} // namespace velm

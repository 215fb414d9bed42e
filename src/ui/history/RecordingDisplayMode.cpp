#include "ui/history/RecordingDisplayMode.h"

#include "history/RecordingMetadata.h"
#include "ui/history/SegmentTimeline.h"

#include <QCoreApplication>

namespace velm {

DisplayMode initialDisplayMode(const Recording& recording)
{
    const auto& metadata = recording.metadata;
    if (metadata && metadata->llmResult && !metadata->llmResult->isEmpty())
        return DisplayMode::Ai;
    return DisplayMode::Voice;
}

QString copyText(const Recording& recording, DisplayMode mode, const std::vector<HistorySegment>& segments)
{
    if (!recording.metadata)
        return {};
    const auto& metadata = *recording.metadata;
    switch (mode) {
    case DisplayMode::Voice: return metadata.result;
    case DisplayMode::Ai: return metadata.llmResult.value_or(metadata.result);
    case DisplayMode::Speakers: {
        if (segments.empty())
            return metadata.result;
        const QList<qint64> numbers = SegmentTimeline::allSpeakerNumbers(segments);
        QStringList blocks;
        for (const auto& block : segments) {
            const QString text = block.text.trimmed();
            if (block.speaker)
                blocks << SegmentTimeline::speakerLabel(recording, *block.speaker, numbers) + QStringLiteral(": ") +
                              text;
            else
                blocks << text;
        }
        return blocks.join(QStringLiteral("\n\n"));
    }
    }
    return metadata.result;
}

QString shownText(const Recording& recording)
{
    if (!recording.metadata)
        return {};
    const auto& metadata = *recording.metadata;
    if (metadata.llmResult && !metadata.llmResult->isEmpty())
        return *metadata.llmResult;
    return metadata.result;
}

QString noVoiceText()
{
    return QCoreApplication::translate("HistoryListViewItem", "No voice found in recording");
}

} // namespace velm

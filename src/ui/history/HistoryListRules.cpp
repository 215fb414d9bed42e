/*
 * Answers the list's paging, reading-view and selection questions from its arguments alone,
 * keeping no state.
 */
#include "ui/history/HistoryListRules.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"

namespace velm::HistoryListRules {

bool shouldRequestNextPage(qsizetype position, qsizetype loadedCount, bool hasMore, bool isLoadingMore)
{
    if (position < 0 || position >= loadedCount)
        return false;
    // With 100 rows loaded, position 79 leaves 21 and asks for nothing; position 80 leaves 20 and
    // may ask.
    if (loadedCount - position > kPagingMargin)
        return false;
    return hasMore && !isLoadingMore;
}

qsizetype estimatedLineCount(const QString& text, int charactersPerLine)
{
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    // 600 characters without a break count as 10 lines of 60. The division rounds down, and a line
    // length of 0 is taken as 1.
    return qMax(lines, text.size() / qMax(charactersPerLine, 1));
}

bool shouldOpenFullScreen(const Recording& recording, std::size_t segmentCount)
{
    if (segmentCount > 3)
        return true;
    if (!recording.metadata)
        return false;
    const auto& metadata = *recording.metadata;
    if (metadata.llmResult && !metadata.llmResult->isEmpty() &&
        estimatedLineCount(*metadata.llmResult) > kFullScreenLineCount)
        return true;
    return !metadata.result.isEmpty() && estimatedLineCount(metadata.result) > kFullScreenLineCount;
}

bool isMultiSelectActive(const HistoryManager& history)
{
    return history.isSelectAllMode() || (!history.selectedRecording() && !history.selectedRecordingIDSet().isEmpty());
}

qint64 selectedCount(const HistoryManager& history)
{
    // More exclusions than the total give 0, not a negative count.
    if (history.isSelectAllMode())
        return qMax<qint64>(history.selectAllCount() - history.excludedRecordingFolderNames().size(), 0);
    return history.selectedRecordingIDs().size();
}

} // namespace velm::HistoryListRules

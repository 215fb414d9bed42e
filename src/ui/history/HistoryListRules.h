#pragma once

#include "history/Recording.h"

#include <QString>

namespace velm {

class HistoryManager;

/// The history list's rules that need no widget: when to load the next
/// page, when a recording opens in the reading view, and the selection
/// figures of the page.
namespace HistoryListRules {

/// A page is asked for once a row among this many last loaded rows shows.
inline constexpr qsizetype kPagingMargin = 20;
inline constexpr int kCharactersPerLine = 60;
inline constexpr int kFullScreenLineCount = 15;

bool shouldRequestNextPage(qsizetype position, qsizetype loadedCount, bool hasMore, bool isLoadingMore);

/// The larger of the text's lines and its characters divided by the line length.
qsizetype estimatedLineCount(const QString& text, int charactersPerLine = kCharactersPerLine);

/// More than three speaker blocks, or a text estimated at more than 15 lines.
bool shouldOpenFullScreen(const Recording& recording, std::size_t segmentCount);

/// Several rows ticked (or select-all), as opposed to one opened row.
bool isMultiSelectActive(const HistoryManager& history);
/// The count the selection bar shows: select-all less its exclusions.
qint64 selectedCount(const HistoryManager& history);

} // namespace HistoryListRules

} // namespace velm

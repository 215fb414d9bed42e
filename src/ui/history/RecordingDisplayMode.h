#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"

#include <QString>

#include <vector>

namespace velm {

/// How a recording's text is shown: the final transcription, the speaker
/// blocks, or the language model's result.
enum class DisplayMode { Voice, Speakers, Ai };

/// The mode a recording opens in: the model's result when it has one.
DisplayMode initialDisplayMode(const Recording& recording);

/// The text of a recording in a mode, for the clipboard: the model's result
/// (when present, even empty) or the transcription; the speaker-labelled
/// blocks when there are any.
QString copyText(const Recording& recording, DisplayMode mode, const std::vector<HistorySegment>& segments);

/// The text a row shows: the model's result, else the transcription; empty
/// when the recording has neither (the row then shows a placeholder that is
/// never copied).
QString shownText(const Recording& recording);

/// The placeholder of a recording without text.
QString noVoiceText();

} // namespace velm

#pragma once

#include "history/HistorySegment.h"
#include "history/Recording.h"
#include "meeting/RecoveringMeetings.h"

#include <QStringList>

#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// How a recording's text is shown: the final transcription, the speaker
/// blocks, or the language model's result.
enum class DisplayMode { Voice, Speakers, Ai };

/// The mode a recording opens in: the model's result when it has one.
DisplayMode initialDisplayMode(const Recording& recording);

/// The text of a recording in a mode, for the clipboard: what the mode shows
/// (the model's result, or the transcription when that result is absent or
/// empty); the timed speaker paragraphs, else the transcription.
QString copyText(const Recording& recording, DisplayMode mode, const std::vector<HistorySegment>& segments);

/// The blocks as paragraphs "mm:ss Label" then the text, a blank line apart;
/// blocks without text are left out; empty for no blocks.
QString speakerTranscriptText(const Recording& recording, const std::vector<HistorySegment>& segments);

/// A block's speaker label: the stored name when it is not blank, else the
/// numbered default (counted from 1 when the numbering uses 0). None without
/// a speaker.
std::optional<QString> transcriptSpeakerLabel(std::optional<qint64> speaker, const Recording& recording,
                                              const QList<qint64>& allSpeakerNumbers);

/// "Ended unexpectedly" for a meeting cut off by a crash, then, while its
/// recovery runs, how its last part fares; empty for any other recording.
QStringList recoveryMarks(const Recording& recording, const std::optional<RecoveringMeetings::State>& recovery);

/// The text a row shows: the model's result, else the transcription; empty
/// when the recording has neither (the row then shows a placeholder that is
/// never copied).
QString shownText(const Recording& recording);
/// The text a history row previews: the shown text, or the no-voice text,
/// led by "Ended unexpectedly" for a meeting recovered after a crash, and by
/// how the recovery of its last part goes when `recovery` says.
QString rowPreviewText(const Recording& recording,
                       const std::optional<RecoveringMeetings::State>& recovery = std::nullopt);

/// The recovery state of a recording's folder; none without a source.
std::optional<RecoveringMeetings::State> recoveryStateOf(const Recording& recording,
                                                         const RecoveringMeetings* recovering);
/// Why the last part of a recovered meeting has no text, for the row's
/// tooltip and screen readers; empty unless it failed.
QString recoveryFailureText(const std::optional<RecoveringMeetings::State>& recovery);

/// The placeholder of a recording without text.
QString noVoiceText();
/// A dictation whose program ended (the session's end) before its text
/// came: its audio is kept, and nothing was transcribed.
bool endedBeforeItsTranscription(const Recording& recording);
/// The placeholder of a recording without text: "Not transcribed" for a
/// dictation that ended before its transcription, else the no-voice text.
QString emptyTextPlaceholder(const Recording& recording);
/// For the row's tooltip and screen readers: a dictation that ended before
/// its transcription, and how to transcribe it; empty for any other.
QString untranscribedText(const Recording& recording);

} // namespace velm

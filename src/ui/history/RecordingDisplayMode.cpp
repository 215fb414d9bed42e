/*
 * Decides which text of a recording is shown, copied or previewed, and which status notes go with
 * it. These are free functions that read the recording and keep no state. shownText is the base:
 * the placeholders and the row preview build on it, so that an empty language model result counts
 * as none throughout. Recovery state is looked up by recoveryStateOf and then passed to
 * recoveryMarks, rowPreviewText and recoveryFailureText.
 */
#include "ui/history/RecordingDisplayMode.h"

#include "history/RecordingMetadata.h"
#include "history/SpeakerLabel.h"
#include "ui/history/SegmentTimeline.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace velm {

// Uses the same test as shownText, present and not empty, so a recording opens in Ai only when
// there is a result to show. It never opens in Speakers.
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
    case DisplayMode::Ai:
        // An empty model result shows the transcript; the copy is what is shown.
        if (metadata.llmResult && !metadata.llmResult->isEmpty())
            return *metadata.llmResult;
        return metadata.result;
    case DisplayMode::Speakers: {
        // Blocks may be missing or hold no text; the plain transcription is copied then, without
        // the line about omitted segments. That line is added only below speaker paragraphs.
        const QString text = speakerTranscriptText(recording, segments);
        if (text.isEmpty())
            return metadata.result;
        const QString omitted = omittedSegmentsLine(metadata.omittedSegmentCount);
        return omitted.isEmpty() ? text : text + QStringLiteral("\n\n") + omitted;
    }
    }
    return metadata.result;
}

std::optional<QString> transcriptSpeakerLabel(std::optional<qint64> speaker, const Recording& recording,
                                              const QList<qint64>& allSpeakerNumbers)
{
    if (!speaker)
        return std::nullopt;
    QString name;
    if (recording.metadata) {
        // The first entry with this number and a name that is not blank wins; a blank one is
        // passed over and the search goes on.
        for (const auto& stored : recording.metadata->speakers) {
            if (stored.number == *speaker && !stored.name.trimmed().isEmpty()) {
                name = stored.name.trimmed();
                break;
            }
        }
    }
    // A 0 among the numbers means that counting starts there, so each default moves up by one:
    // with speakers 0 and 1, speaker 1 becomes "Speaker 2"; with 1 and 2, it stays "Speaker 1".
    if (name.isEmpty())
        name = QStringLiteral("Speaker %1").arg(allSpeakerNumbers.contains(0) ? *speaker + 1 : *speaker);
    return localizedSpeakerLabel(name);
}

QString speakerTranscriptText(const Recording& recording, const std::vector<HistorySegment>& segments)
{
    if (segments.empty())
        return {};
    // The numbers are gathered from all blocks before the first label is made. Deciding block by
    // block could shift the numbering partway through the text.
    QList<qint64> allNumbers;
    for (const auto& segment : segments)
        for (const auto& piece : segment.segments)
            if (piece.speaker)
                allNumbers << *piece.speaker;
    QStringList paragraphs;
    for (const auto& segment : segments) {
        QStringList pieces;
        for (const auto& piece : segment.segments) {
            const QString text = piece.text.trimmed();
            if (!text.isEmpty())
                pieces << text;
        }
        // The block's own text stands in when none of its pieces has any.
        const QString body = pieces.isEmpty() ? segment.text.trimmed() : pieces.join(QLatin1Char(' '));
        if (body.isEmpty())
            continue;
        // A start that is not a finite, representable number is stamped 00:00.
        const double start = double(segment.start);
        // The range check comes before the cast because converting a double that does not fit an
        // integer is undefined. Minutes are not carried into hours: 3725.8 becomes 3725 and is
        // stamped "62:05".
        const qint64 seconds = std::isfinite(start) && std::abs(start) < 1e15 ? qint64(start) : 0;
        QString paragraph = QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
        if (const auto label = transcriptSpeakerLabel(segment.speaker, recording, allNumbers))
            paragraph += QLatin1Char(' ') + *label;
        paragraphs << paragraph + QLatin1Char('\n') + body;
    }
    return paragraphs.join(QStringLiteral("\n\n"));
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

bool endedBeforeItsTranscription(const Recording& recording)
{
    // All of these must hold: metadata exists, the flag is set (a missing flag counts as false),
    // the recording is not a meeting, and there is no text. Once a later run stores some text, the
    // recording stops matching, even with the flag still set.
    return recording.metadata && recording.metadata->endedUnexpectedly.value_or(false) &&
           recording.metadata->kind != RecordingKind::meeting && shownText(recording).isEmpty();
}

QString emptyTextPlaceholder(const Recording& recording)
{
    return endedBeforeItsTranscription(recording)
               ? QCoreApplication::translate("HistoryListViewItem", "Not transcribed")
               : noVoiceText();
}

QString untranscribedText(const Recording& recording)
{
    if (!endedBeforeItsTranscription(recording))
        return {};
    return QCoreApplication::translate("HistoryListViewItem",
                                       "The program ended before this dictation was transcribed; its audio is kept. "
                                       "Process it again to transcribe it.");
}

// The marks are independent and keep this order. A damage reason adds its own mark even without a
// crash or a running recovery.
QStringList recoveryMarks(const Recording& recording, const std::optional<RecoveringMeetings::State>& recovery)
{
    QStringList parts;
    // The mark is written with the tail; while the tail runs, the recovery
    // already knows the meeting was cut off.
    if ((recovery && recovery->cutOff) || (recording.metadata && recording.metadata->endedUnexpectedly.value_or(false)))
        parts << QCoreApplication::translate("HistoryListViewItem", "Ended unexpectedly");
    if (recording.metadata && recording.metadata->damagedReason)
        parts << QCoreApplication::translate("HistoryListViewItem", "Damaged: %1")
                     .arg(*recording.metadata->damagedReason);
    // Any tail state other than Transcribing reads as not transcribed.
    if (recovery)
        parts << (recovery->tail == RecoveringMeetings::Tail::Transcribing
                      ? QCoreApplication::translate("HistoryListViewItem", "Transcribing the last part…")
                      : QCoreApplication::translate("HistoryListViewItem", "Last part not transcribed"));
    return parts;
}

QString rowPreviewText(const Recording& recording, const std::optional<RecoveringMeetings::State>& recovery)
{
    const QString text = shownText(recording);
    QStringList parts = recoveryMarks(recording, recovery);
    // The marks come first, so they stay in view when a long text is cut at its end. A recovering
    // meeting may read "Ended unexpectedly · Transcribing the last part… · Hello".
    parts << (text.isEmpty() ? emptyTextPlaceholder(recording) : text);
    return parts.join(QStringLiteral(" · "));
}

std::optional<RecoveringMeetings::State> recoveryStateOf(const Recording& recording,
                                                         const RecoveringMeetings* recovering)
{
    if (!recovering || recording.folderPath.isEmpty())
        return std::nullopt;
    // States are looked up by the folder's name, not its path: "/data/abc" asks for "abc". A path
    // ending in a slash would give an empty name.
    return recovering->state(QFileInfo(recording.folderPath).fileName());
}

QString recoveryFailureText(const std::optional<RecoveringMeetings::State>& recovery)
{
    if (!recovery || recovery->tail != RecoveringMeetings::Tail::NotTranscribed)
        return {};
    const QString advice = QCoreApplication::translate(
        "HistoryListViewItem",
        "The last part of this meeting could not be transcribed. Process it again to try again.");
    // The stored reason is added as it stands, trimmed and untranslated; a blank one leaves the
    // advice alone.
    return recovery->reason.trimmed().isEmpty() ? advice : advice + QLatin1Char(' ') + recovery->reason.trimmed();
}

} // namespace velm

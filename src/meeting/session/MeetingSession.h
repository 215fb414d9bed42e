#pragma once

#include "meeting/MeetingLanguageTracker.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

struct Recording;
struct RecordingMetadata;

/// One word of a transcript row with its times, seconds from the start of
/// the recording.
struct MeetingWordTiming {
    QString text;
    double start = 0;
    double end = 0;
    bool operator==(const MeetingWordTiming&) const = default;
};

/// The label of a block no speaker was found for, live and in the review alike.
inline const QString kUnattributedSpeakerLabel = QStringLiteral("Speaker");

/// Who spoke a row. A negative index is a row without an assigned speaker.
struct Speaker {
    qint64 index = -1;
    QString name;                  ///< As stored: may be a default label or empty.
    std::optional<qint64> mint;    ///< The diarizer's voice while live.
    std::optional<int> colorIndex; ///< The palette slot, once assigned.
    bool operator==(const Speaker&) const = default;
};

inline size_t qHash(const Speaker& speaker, size_t seed = 0)
{
    return qHashMulti(seed, speaker.index, speaker.name, speaker.mint.value_or(-1), speaker.colorIndex.value_or(-1));
}

/// One row of the meeting transcript; `id` is its row identity.
struct MeetingTranscriptSegment {
    qint64 id = 0;
    Speaker speaker;
    double start = 0;
    QString text;
    std::vector<MeetingWordTiming> timedWords;
    bool operator==(const MeetingTranscriptSegment&) const = default;

    /// The timed words' texts; without timed words the text split at
    /// blanks (U+0020 only), empty pieces dropped.
    QStringList words() const;
};

struct ActionItem {
    qint64 id = 0;
    QString text;
    std::optional<Speaker> owner;
    bool done = false;
    bool operator==(const ActionItem&) const = default;
};

enum class MeetingPhase { idle, recording, review };
enum class PlaybackSpeed { x1, x1_5, x2 };
enum class SummaryStatus { processing, ready };
enum class MeetingContentMode { summary, panes };
enum class TranscriptPanelTab { transcript, speakers, info };

/// The playback rate of a speed: 1.0, 1.5 or 2.0.
double playbackRate(PlaybackSpeed speed);

/// One meeting as its window shows it. A plain value; any thread.
struct MeetingSession {
    QString name;
    QString startLabel;
    QString endLabel;
    std::vector<MeetingTranscriptSegment> segments;
    QString privateNotes;
    QString privateNotesTitle;
    QString summaryBody;
    std::vector<ActionItem> actionItems;
    double duration = 0;           ///< Seconds.
    std::vector<double> waveform;  ///< Bar heights 0...1, once prepared.
    QStringList knownSpeakerNames; ///< Sorted, without duplicates.
    std::vector<LanguageSpan> spokenLanguages;
    /// Of a meeting too large to be read whole: its segments not read, which
    /// the transcript texts say they leave out.
    qint64 omittedSegmentCount = 0;

    /// Whether a session made from a saved meeting holds its known names,
    /// or leaves them to `knownNamesOf` (a meeting may name a million people).
    enum class KnownNames { included, left };

    static MeetingSession empty() { return {}; }
    /// A saved meeting: its transcript in speaker blocks with colour slots,
    /// its notes, duration, known names and languages. Never fails.
    static MeetingSession fromRecording(const Recording& recording, KnownNames known = KnownNames::included);
    static MeetingSession fromMetadata(const RecordingMetadata& metadata, KnownNames known = KnownNames::included);
    /// The `knownSpeakerNames` of a saved meeting: its stored speakers'
    /// names that are not default labels and its attendees, sorted, without
    /// duplicates. Any thread.
    static QStringList knownNamesOf(const RecordingMetadata& metadata);

    /// One line per row, "name: text" for rows with a speaker and a name;
    /// then a line saying how many segments are left out, if any are.
    QString plainTranscript() const;
    /// The same with display labels of the names.
    QString labelledTranscript() const;
    /// The notes as one text: trimmed title, a blank line, trimmed body.
    QString summaryText() const;
    /// Meetings stored before the duration was written at every stop read
    /// 0: the prepared audio's length stands in for it.
    void adoptPreparedDuration(double seconds);
};

/// The text with every @mention of `oldName` (and, for a default label, the
/// same label without its blank) changed to `newName`; mentions of longer
/// names among `knownNames` stay. The names are matched literally.
QString renamingSpeakerMentions(const QString& text, const QString& oldName, const QString& newName,
                                const QStringList& knownNames);

/// Whether a transcript update did more than append rows or grow the last
/// row's text at its end.
bool hasNonAppendChange(const std::vector<MeetingTranscriptSegment>& previous,
                        const std::vector<MeetingTranscriptSegment>& current);
/// The same, but with the row count unchanged the last row may change freely.
bool hasNonAppendLiveChange(const std::vector<MeetingTranscriptSegment>& previous,
                            const std::vector<MeetingTranscriptSegment>& current);
/// Whether the rows after the common equal prefix hold more words than before.
bool gainedWords(const std::vector<MeetingTranscriptSegment>& previous,
                 const std::vector<MeetingTranscriptSegment>& current);

/// Order by Unicode scalar values (UTF-16 order differs above U+D7FF).
bool unicodeScalarLess(const QString& a, const QString& b);

} // namespace velm

#pragma once

#include "diarization/DiarizationResult.h"
#include "meeting/MeetingAudioClock.h"
#include "meeting/MeetingManagerPorts.h"
#include "meeting/speakers/MeetingParticipant.h"
#include "meeting/speakers/MeetingSpeakerVotes.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velm {

/// The meeting's speaker names: names the user typed and names voted from
/// the call roster onto the diarized voices live in one map. Book-keeping
/// sets remember which names were applied automatically and which must
/// never come back for a voice, so a name the user gives always wins and a
/// name the user removes stays removed. The roster rules: Microsoft Teams
/// spans come 1.5 s late and the user is the microphone, a sole participant
/// or the user's own name names the microphone, a two-person call names the
/// side that is left, and a microphone several people share names nobody on
/// it. Without voices (no diarizer) nothing is named. Main thread only.
class MeetingSpeakerNaming {
public:
    using Voice = MeetingSpeakerVotes::Voice;
    using Names = MeetingSpeakerVotes::Names;
    using Winners = MeetingSpeakerVotes::Winners;

    static constexpr double kTeamsSpanShiftSeconds = 1.5;
    static constexpr double kMicrophoneGroupSeconds = 6.0;
    static constexpr double kHeardOnSystemSeconds = 4.0;

    /// What the call roster shows now.
    struct Roster {
        QList<MeetingParticipant> participants;
        std::optional<QString> appName;
        std::optional<QString> selfName;
    };

    /// Where the names and the tracker jobs go. Tracker jobs are queued in
    /// order on the speaker queue by the owner; `reconcile` re-runs the
    /// speaker identities there.
    struct Hooks {
        std::function<Roster()> roster;
        /// A name changed: the speaker-labelled transcript is rebuilt.
        std::function<void()> namesChanged;
        /// Spans or the clock origin changed: the transcript is rebuilt.
        std::function<void()> attributionChanged;
        std::function<void(std::optional<qint64>)> setRosterSize;
        std::function<void(std::set<qint64>)> setAttributedMints;
        std::function<void(Names)> setTrackerNames;
        std::function<void()> reconcile;
    };

    explicit MeetingSpeakerNaming(Hooks hooks) : m_hooks(std::move(hooks)) {}

    /// A new meeting: every name and book-keeping set is forgotten.
    void reset();
    /// The pass runs only while recording or processing.
    void setActive(bool active) { m_active = active; }
    /// The voices of the last reconciliation and the audio clock's origin.
    void receiveVoiceEvidence(QList<Voice> voices, std::optional<QDateTime> clockOrigin);
    /// The roster's speaking spans, the open one included.
    void receiveSpans(const QList<MeetingSpeakerSpan>& spans);
    /// The user's name for a speaker; empty gives the speaker its number
    /// back. That speaker is never named automatically again.
    void renameSpeaker(qint64 mint, const QString& name);

    const Names& overrides() const { return m_overrides; }
    const std::set<qint64>& automaticallyNamedMints() const { return m_automaticallyNamed; }
    const QSet<QString>& declinedAutoNames() const { return m_declined; }
    const std::set<qint64>& axAttributedMints() const { return m_attributed; }
    const std::optional<qint64>& sharedMicSelfMint() const { return m_sharedMicSelfMint; }
    const std::optional<QDateTime>& diarizerClockOrigin() const { return m_clockOrigin; }
    qint64 speakerNamesGeneration() const { return m_generation; }

    /// Reconciled segments labelled with ranks as segments labelled with
    /// the mint each rank stands for; unranked segments are left out.
    static std::vector<LabeledSegment> mintTimeline(const std::vector<LabeledSegment>& segments,
                                                    const std::map<qint64, qint64>& rankIdentities);
    /// Voices on the meeting timeline as voices on the wall clock: a stretch
    /// across a pause becomes one stretch per stretch of capture.
    static QList<Voice> wallClockVoices(const std::vector<MeetingSpeakerLabelling::TimelineVoice>& voices,
                                        const MeetingAudioClock& clock);

private:
    void reconcileNames();
    QList<MeetingSpeakerSpan> effectiveSpans(const Roster& roster) const;
    Winners soleParticipantWinners(const Roster& roster, const QList<Voice>& voices) const;
    Winners selfNameWinners(const Roster& roster, const QList<Voice>& voices,
                            const QList<MeetingSpeakerSpan>& spans) const;
    Winners twoParticipantWinners(const Roster& roster, const QList<Voice>& voices, const Names& knownNames,
                                  const QList<MeetingSpeakerSpan>& spans) const;
    bool isHeardOnSystemChannel(const QString& name, const QList<Voice>& voices,
                                const QList<MeetingSpeakerSpan>& spans) const;
    Winners applySharedMicrophoneRule(Winners winners, const QList<Voice>& voices);
    void clearAutomaticNames(const std::set<qint64>& mints);
    void applyAutomaticNames(const Winners& winners, const Names& channels, const std::set<qint64>& relaxed);
    void correctAutomaticNames(const Winners& winners, const Names& channels);
    void markAttributedMints(const std::set<qint64>& mints);
    /// Assigns the names as the rules' own change, then the changed-names handling.
    void assignAutomatically(Names names);
    void speakerNamesDidChange(const Names& previous);
    void logDiagnostic(const QString& message, const QString& key);

    Hooks m_hooks;
    bool m_active = false;
    Names m_overrides;
    qint64 m_generation = 0;
    std::set<qint64> m_automaticallyNamed;
    bool m_applyingAutomatic = false;
    QSet<QString> m_declined;
    Names m_identityNames;
    std::set<qint64> m_attributed;
    QList<MeetingSpeakerSpan> m_spans;
    QList<Voice> m_voices;
    std::optional<QDateTime> m_clockOrigin;
    std::optional<qint64> m_sharedMicSelfMint;
    std::map<QString, QString> m_lastDiagnostics;
};

} // namespace velm

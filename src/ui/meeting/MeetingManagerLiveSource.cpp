/*
 * Adapts the meeting manager to the interface that the live window's bridge reads. Signals flow
 * one way: the constructor ties the manager's signals to the matching ones here, and listeners
 * then call the getters, which read the manager afresh and store nothing. Some getters turn an
 * empty or invalid value into an empty optional. Calls that change something go the other way: a
 * new title goes to the manager, while window notes go straight to a recording session, whose
 * result is posted back to the main thread.
 */
#include "ui/meeting/MeetingManagerLiveSource.h"

#include "history/RecordingSession.h"
#include "meeting/MeetingManager.h"
#include "meeting/session/MeetingLiveTranscriptRows.h"
#include "util/MainThread.h"

namespace velm {

// Keeps a reference to `manager`, which must therefore outlive this object. The connections are
// signal to signal with `this` as receiver, so Qt drops them when this object is destroyed.
MeetingManagerLiveSource::MeetingManagerLiveSource(MeetingManager& manager, QObject* parent)
    : MeetingLiveSource(parent), m_manager(manager)
{
    connect(&manager, &MeetingManager::stateChanged, this, &MeetingLiveSource::stateChanged);
    connect(&manager, &MeetingManager::usesRealtimeTranscriptionChanged, this,
            &MeetingLiveSource::usesRealtimeTranscriptionChanged);
    // Four separate changes (segments, live transcript, hypothesis, speaker attribution) all come
    // out as `transcriptChanged`. A listener can't tell which one happened and has to read again
    // both the blocks and the hypothesis.
    connect(&manager, &MeetingManager::transcriptSegmentsChanged, this, &MeetingLiveSource::transcriptChanged);
    connect(&manager, &MeetingManager::liveTranscriptChanged, this, &MeetingLiveSource::transcriptChanged);
    connect(&manager, &MeetingManager::hypothesisSegmentChanged, this, &MeetingLiveSource::transcriptChanged);
    connect(&manager, &MeetingManager::transcriptAttributionRevisionChanged, this,
            &MeetingLiveSource::transcriptChanged);
    connect(&manager, &MeetingManager::isMeetingPausedChanged, this, &MeetingLiveSource::isMeetingPausedChanged);
    connect(&manager, &MeetingManager::detectedCallTitleChanged, this, &MeetingLiveSource::detectedCallTitleChanged);
    connect(&manager, &MeetingManager::isMicMutedChanged, this, &MeetingLiveSource::isMicMutedChanged);
    connect(&manager, &MeetingManager::inputLevelChanged, this, &MeetingLiveSource::inputLevelChanged);
    connect(&manager, &MeetingManager::recordingStartedAtChanged, this, &MeetingLiveSource::recordingStartedAtChanged);
    connect(&manager, &MeetingManager::partialSummaryChanged, this, &MeetingLiveSource::partialSummaryChanged);
    connect(&manager, &MeetingManager::lastSummaryChanged, this, &MeetingLiveSource::lastSummaryChanged);
    connect(&manager, &MeetingManager::recordingFailed, this, &MeetingLiveSource::recordingFailed);
    connect(&manager, &MeetingManager::recordingFailureResolved, this, &MeetingLiveSource::recordingFailureResolved);
}

MeetingLiveSource::State MeetingManagerLiveSource::state() const
{
    switch (m_manager.state()) {
    case MeetingManager::State::idle: return State::idle;
    case MeetingManager::State::recording: return State::recording;
    case MeetingManager::State::processing: return State::processing;
    }
    // Reached only if the manager's state holds none of the three values above. The switch has no
    // default, so compilers can warn here when the manager's enum gains a state.
    return State::idle;
}

bool MeetingManagerLiveSource::usesRealtimeTranscription() const
{
    return m_manager.usesRealtimeTranscription();
}
bool MeetingManagerLiveSource::isMeetingPaused() const
{
    return m_manager.isMeetingPaused();
}
bool MeetingManagerLiveSource::isMicMuted() const
{
    return m_manager.isMicMuted();
}
float MeetingManagerLiveSource::inputLevel() const
{
    return m_manager.inputLevel();
}

// The manager marks "no start time" with an invalid QDateTime; callers here get an empty optional
// and need no validity check.
std::optional<QDateTime> MeetingManagerLiveSource::recordingStartedAt() const
{
    const QDateTime at = m_manager.recordingStartedAt();
    return at.isValid() ? std::optional(at) : std::nullopt;
}

QString MeetingManagerLiveSource::startTitle() const
{
    return m_manager.startTitle();
}

std::optional<QString> MeetingManagerLiveSource::detectedCallTitle() const
{
    const QString title = m_manager.detectedCallTitle();
    // A null and an empty title both count as no detected call.
    return title.isEmpty() ? std::nullopt : std::optional(title);
}

std::optional<RecordingSegment> MeetingManagerLiveSource::hypothesisSegment() const
{
    return m_manager.hypothesisSegment();
}

const std::vector<WindowTranscriptSegment>& MeetingManagerLiveSource::windowTranscriptSegments()
{
    return m_manager.windowTranscriptSegments();
}

QStringList MeetingManagerLiveSource::knownSpeakerNames() const
{
    return {};
}
std::shared_ptr<RecordingSession> MeetingManagerLiveSource::session() const
{
    return m_manager.session();
}

std::shared_ptr<RecordingSession> MeetingManagerLiveSource::lastFinishedSession() const
{
    return m_manager.lastFinishedSession();
}

std::optional<MeetingLiveSource::Partial> MeetingManagerLiveSource::partialSummary() const
{
    if (!m_manager.partialSummary())
        return std::nullopt;
    // Copies the text, but holds the session as a weak pointer: keeping a `Partial` does not keep
    // its recording alive, and a reader has to lock the pointer before comparing sessions.
    return Partial{m_manager.partialSummary()->session, m_manager.partialSummary()->text};
}

std::optional<MeetingLiveSource::Final> MeetingManagerLiveSource::lastSummary() const
{
    if (!m_manager.lastSummary())
        return std::nullopt;
    return Final{m_manager.lastSummary()->session, m_manager.lastSummary()->value};
}

void MeetingManagerLiveSource::renameLiveTitle(const QString& title)
{
    m_manager.renameLiveTitle(title);
}

void MeetingManagerLiveSource::saveWindowNotes(const QString& title, const QString& privateNotes,
                                               const QString& privateNotesTitle, std::function<void(bool written)> done)
{
    // The running recording comes first; the last finished one is used only when there is none, so
    // notes typed just after the meeting ends still reach its recording.
    std::shared_ptr<RecordingSession> session = m_manager.session();
    if (!session)
        session = m_manager.lastFinishedSession();
    if (!session) {
        // With no recording at all, `done` runs at once, before this call returns, unlike the
        // posted result below.
        if (done)
            done(false);
        return;
    }
    // Stays empty when the caller gave no `done`. Wrapping an empty function would yield a
    // callable that looks set and throws once called.
    std::function<void(bool)> onWriter;
    if (done)
        onWriter = [done = std::move(done)](bool written) { postToMain([done, written] { done(written); }); };
    // Only an empty private notes title becomes "none"; the title and the notes are passed as they
    // are, even when empty.
    session->updateNotes(title, privateNotes,
                         privateNotesTitle.isEmpty() ? std::nullopt : std::optional(privateNotesTitle),
                         std::move(onWriter));
}

} // namespace velm

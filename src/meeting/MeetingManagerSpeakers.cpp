/*
 * Connects the meeting to speaker naming: the call application's spans and roster go in, and
 * names, roster size and reconcile requests come out to the speaker labelling. The naming object
 * reaches the manager through hooks alone, and the monitor is optional, so paths that read it
 * check for null first. A new meeting clears the naming before it takes spans from the freshly
 * reset monitor.
 */
#include "meeting/MeetingManager.h"

#include "meeting/MeetingCapturePipeline.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "meeting/speakers/MeetingSpeakerNaming.h"
#include "util/MainThread.h"
#include "util/UtcZone.h"

namespace velm {

void MeetingManager::makeSpeakerNaming()
{
    MeetingSpeakerNaming::Hooks hooks;
    // Reads the monitor at each call, so one attached later is picked up; without a monitor the
    // roster is empty.
    hooks.roster = [this] {
        MeetingSpeakerNaming::Roster roster;
        if (m_speakerMonitor) {
            roster.participants = m_speakerMonitor->participants();
            roster.appName = m_speakerMonitor->appName();
            roster.selfName = m_speakerMonitor->selfName();
        }
        return roster;
    };
    hooks.namesChanged = [this] { invalidateTranscript(); };
    hooks.attributionChanged = [this] { invalidateTranscript(); };
    // The tracker lives on the labelling's queue: jobs carry copies, and the
    // queue keeps them in order.
    hooks.setRosterSize = [this](std::optional<qint64> size) { speakerLabelling().setSpeakerRosterSize(size); };
    hooks.setAttributedMints = [this](std::set<qint64> mints) {
        speakerLabelling().setAttributedMints(std::move(mints), m_session.get());
    };
    hooks.setTrackerNames = [this](std::map<qint64, QString> names) {
        speakerLabelling().setSpeakerNameOverrides(std::move(names));
    };
    hooks.reconcile = [this] {
        // The flag is true in each state but recording, so the labelling can tell a pass after the
        // stop from one during capture.
        speakerLabelling().reconcileSpeakerIdentities(m_state != State::recording, m_session.get());
    };
    m_naming = std::make_unique<MeetingSpeakerNaming>(std::move(hooks));
}

const std::map<qint64, QString>& MeetingManager::speakerNameOverrides() const
{
    return m_naming->overrides();
}

void MeetingManager::attachSpeakerMonitor(MeetingSpeakerMonitor* monitor)
{
    m_speakerMonitor = monitor;
    if (!monitor)
        return;
    connect(monitor, &MeetingSpeakerMonitor::spansIncludingOpenChanged, this,
            [this] { m_naming->receiveSpans(m_speakerMonitor->spansIncludingOpen()); });
    // A monitor attached in the middle of a meeting becomes active at once, without waiting for
    // the next state change.
    monitor->setMeetingActive(m_state == State::recording);
}

void MeetingManager::subscribeToSpeakerSpans()
{
    // A new meeting: its own names and timeline.
    m_naming->reset();
    if (m_speakerMonitor) {
        m_speakerMonitor->resetForNewMeeting();
        m_naming->receiveSpans(m_speakerMonitor->spansIncludingOpen());
    }
}

void MeetingManager::noteSpeakerStateChange()
{
    // Naming stays active through processing, while the monitor below is active during recording
    // alone.
    m_naming->setActive(m_state == State::recording || m_state == State::processing);
    // A later main-thread turn, as a state observer: the start sequence
    // first resets the monitor's timeline for the new meeting.
    postTo(this, [this] {
        if (m_speakerMonitor)
            m_speakerMonitor->setMeetingActive(m_state == State::recording);
    });
}

void MeetingManager::receiveVoiceEvidence(const std::vector<MeetingSpeakerLabelling::TimelineVoice>& voices)
{
    const MeetingAudioClock clock = m_pipeline ? m_pipeline->clock() : MeetingAudioClock{};
    std::optional<QDateTime> origin;
    // Epoch starts are seconds and Qt wants milliseconds: 1000.25 becomes 1000250. Without epochs,
    // as when no pipeline exists yet, the origin stays unset.
    if (!clock.epochs.empty())
        origin = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clock.epochs.front().startedAt * 1000.0)), utcZone());
    m_naming->receiveVoiceEvidence(MeetingSpeakerNaming::wallClockVoices(voices, clock), origin);
}

} // namespace velm

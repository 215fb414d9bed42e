#include "meeting/MeetingManager.h"

#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/MeetingRecovery.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "platform/DesktopNotifications.h"
#include "util/FreedMemory.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"

#include <QFileInfo>

#include <algorithm>
#include <future>

namespace velm {

void MeetingManager::discardMeeting()
{
    if (m_state == State::recording) {
        m_discardOnFinish = true;
        stopMeeting();
        return;
    }
    if (m_deps.notifications)
        m_deps.notifications->post(notifications::meetingDiscarded);
}

void MeetingManager::stopMeeting()
{
    if (m_state != State::recording || !m_session)
        return;
    m_finishedAtOnce = false;
    const bool discarding = m_discardOnFinish;
    m_pipeline->stopAccepting();
    setState(State::processing);
    setHypothesisSegment(std::nullopt);
    m_healthTimer.reset();
    m_watchdog->end();
    if (m_deps.neighbours)
        m_deps.neighbours->meetingRecordingDidEnd();
    m_deps.sessions.meetingStopped();
    if (m_deps.sleepGuard)
        m_deps.sleepGuard->allowIdleSleep();
    m_micLevel = m_systemLevel = 0;
    setInputLevel(0);
    resetMicrophoneSilence();
    setRecordingStartedAt(QDateTime());
    m_lastFinishedSession = m_session;
    emit lastFinishedSessionChanged();
    if (m_micTapID)
        m_deps.microphone.removeTap(*std::exchange(m_micTapID, std::nullopt));
    m_flushTimer.reset();
    m_levelTimer.reset();
    if (m_deps.neighbours)
        m_deps.neighbours->resetPillWaveform();
    publishCaptureLevels();
    m_pipeline->renewSystemSubscription();
    const std::optional<QUuid> systemTap = std::exchange(m_systemTapID, std::nullopt);
    // The lock is not held here: the drain waits on the capture executor.
    m_pipeline->drain(discarding);
    auto finishing = finishStoppedMeeting(m_session, systemTap, discarding);
    Q_UNUSED(finishing);
}

void MeetingManager::finishAtOnce(std::chrono::milliseconds limit)
{
    if (m_state != State::recording || !m_session || m_finishedAtOnce)
        return;
    m_finishedAtOnce = true;
    logMessage(QStringLiteral("[Meeting] the session ends: the meeting is stored now"));
    const std::shared_ptr<RecordingSession> session = m_session;
    // Nothing more is taken; what was captured reaches the session's writer.
    m_pipeline->stopAccepting();
    m_flushTimer.reset();
    m_pipeline->drain(false);
    StoredAttribution stored = storedTranscriptAttribution();
    if (!m_liveTranscript.isEmpty() || !stored.segments.empty())
        session->saveResult(m_liveTranscript, std::move(stored.segments), std::move(stored.speakers), std::nullopt);
    else
        session->saveAudioDuration();
    session->finishOpusStream();
    session->markMeetingEnded();
    // Queued after every write above: done once they ran, held writes retried.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    session->retryHeldWritesAfterEnd([written](bool) { written->set_value(); });
    if (done.wait_for(limit) != std::future_status::ready)
        logErrorMessage(
            QStringLiteral("[Meeting] not all of the meeting was stored in time; the next launch recovers it"));
}

QCoro::Task<void> MeetingManager::finishStoppedMeeting(std::shared_ptr<RecordingSession> session,
                                                       std::optional<QUuid> systemTap, bool discarding)
{
    const std::weak_ptr<bool> alive = m_alive;
    // What the notes need, as it was at the stop.
    MeetingNotesPort::Request notesRequest;
    notesRequest.title = m_liveTitle;
    notesRequest.templateKey = m_selectedTemplateKey;
    notesRequest.calendarTitle = m_summaryContext.calendarTitle;
    notesRequest.attendees = m_summaryContext.attendees;
    notesRequest.userName = m_summaryContext.userName;
    // The call application's name for the user, when the notes know no other.
    if (!notesRequest.userName && m_speakerMonitor)
        notesRequest.userName = m_speakerMonitor->selfName();
    notesRequest.ownEmail = m_summaryContext.ownEmail;
    notesRequest.mode = m_mode;
    if (discarding && m_liveTranscriptRunning) {
        m_liveTranscriptRunning = false;
        m_deps.liveTranscript.cancel();
    }
    if (systemTap) {
        auto unsubscribing = m_deps.systemAudio.unsubscribe(*systemTap);
        co_await std::move(unsubscribing);
        if (alive.expired())
            co_return;
    }

    if (!discarding && m_liveTranscriptRunning) {
        auto ending = m_deps.liveTranscript.finishRealtime();
        co_await std::move(ending);
        if (alive.expired())
            co_return;
    }
    if (!discarding) {
        auto labelling = speakerLabelling().waitForDiarizationAtStop(session);
        co_await std::move(labelling);
        if (alive.expired())
            co_return;
        auto finishing = speakerLabelling().finishStreamingDiarization(session);
        co_await std::move(finishing);
        if (alive.expired())
            co_return;
    }
    // output.ogg is closed on the session's writer, after every chunk.
    auto closed = std::make_shared<OneShotEvent>();
    // What the file holds is read on the session's writer, never waited for here.
    auto onDisk = std::make_shared<double>(0);
    auto lost = std::make_shared<bool>(false);
    // This coroutine holds the session until `closed` is set.
    session->finishOpusStream([closed, onDisk, lost, raw = session.get()] {
        *onDisk = raw->audioSecondsOnDisk();
        *lost = raw->audioLost();
        postToMain([closed] { closed->set(); });
    });
    auto waiting = closed->wait();
    co_await waiting;
    if (alive.expired())
        co_return;

    m_discardOnFinish = false;
    if (discarding) {
        setStatusMessage(std::nullopt);
        m_session.reset();
        m_lastFinishedSession.reset();
        emit lastFinishedSessionChanged();
        setState(State::idle);
        setSelectedTemplateKey(std::nullopt);
        setLiveVoiceModel(std::nullopt);
        setVoiceModelSwitchNotice(std::nullopt);
        m_deps.sessions.discardMeeting();
        if (m_deps.notifications)
            m_deps.notifications->post(notifications::meetingDiscarded);
        emit meetingFinished(true);
        co_return;
    }

    // The length is logged, not shown: the status line is for start and
    // capture problems, which meeting detection shows as a start failure.
    // What the file holds, not what was handed to it: a full disk may have kept some out.
    const qint64 seconds = m_pipeline->totalSamplesWritten() / MeetingCapturePipeline::kSampleRate;
    // Audio a full disk still holds is not lost: it is written once there is
    // room (keepUntilWritten), and the user is told so.
    if (*lost && *onDisk + 1.0 < double(seconds)) {
        logErrorMessage(
            QStringLiteral("[Meeting] output.ogg holds %1s of the %2s recorded").arg(qint64(*onDisk)).arg(seconds));
        if (m_deps.notices)
            //: Context: meetings.notice; Title when part of a meeting's audio could not be written at all.
            m_deps.notices->show(
                {tr("Part of the meeting's audio was not saved"),
                 //: Context: meetings.notice; %1 and %2 are minutes:seconds.
                 tr("Its audio could not be written to disk: its recording holds %1 of the %2 recorded.")
                     .arg(QStringLiteral("%1:%2")
                              .arg(qint64(*onDisk) / 60)
                              .arg(qint64(*onDisk) % 60, 2, 10, QLatin1Char('0')),
                          QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))),
                 {}});
    } else {
        logMessage(QStringLiteral("[Meeting] output.ogg holds %1s of audio").arg(qint64(*onDisk)));
    }

    MeetingLiveTranscriptPort::Final final;
    if (m_liveTranscriptRunning) {
        m_liveTranscriptRunning = false;
        auto draining = m_deps.liveTranscript.stopAndDrain();
        final = co_await std::move(draining);
        if (alive.expired())
            co_return;
    } else {
        final = {m_liveTranscript, m_transcriptSegments};
    }
    // What was still unconfirmed is final now, or gone.
    setTranscriptState(final.text, final.segments, std::nullopt, std::move(final.languageSpans));
    // Stored speaker-labelled, as the window shows it; text without segments
    // is kept too, so no route loses its final text.
    StoredAttribution stored = storedTranscriptAttribution();
    if (!final.text.isEmpty() || !stored.segments.empty())
        session->saveResult(final.text, std::move(stored.segments), std::move(stored.speakers), final.processingTime);
    else
        session->saveAudioDuration(); // a meeting without speech still has its length
    session->markMeetingEnded();
    if (m_session == session)
        m_session.reset();
    keepUntilWritten(session, m_meetingNumber, !*lost && *onDisk + 1.0 < double(seconds));
    setState(State::idle);
    setSelectedTemplateKey(std::nullopt);
    setLiveVoiceModel(std::nullopt);
    setVoiceModelSwitchNotice(std::nullopt);
    emit meetingFinished(false);
    // The capture's buffers and the final pass are freed: an idle point.
    FreedMemory::returnToSystem();
    // A new meeting may start while these notes are written.
    notesRequest.transcript = final.text;
    notesRequest.date = m_deps.scheduler.now();
    notesRequest.languageSpans = m_transcriptLanguageSpans;
    auto summarizing = summarizeFinishedMeeting(session, std::move(notesRequest));
    Q_UNUSED(summarizing);
}

void MeetingManager::keepUntilWritten(std::shared_ptr<RecordingSession> session, quint64 meeting, bool audioHeld)
{
    if (!session || session == m_session)
        return;
    const auto kept = std::find_if(m_sessionsHoldingWrites.begin(), m_sessionsHoldingWrites.end(),
                                   [&](const HeldSession& held) { return held.session == session; });
    if (kept == m_sessionsHoldingWrites.end())
        m_sessionsHoldingWrites.push_back({std::move(session), meeting, false, audioHeld});
    else
        kept->audioHeld = kept->audioHeld || audioHeld;
    // The timer starts only once a try finds something held.
    retryHeldWrites();
}

bool MeetingManager::holdsRefusedWrites() const
{
    const auto kept = [this](bool (*which)(const HeldSession&, quint64)) {
        return std::any_of(m_sessionsHoldingWrites.begin(), m_sessionsHoldingWrites.end(),
                           [&](const HeldSession& held) { return which(held, m_meetingNumber); });
    };
    if (kept([](const HeldSession& held, quint64) { return held.told; }))
        return true;
    // The meeting's refusals the user was told of, until they land; once it
    // ended, while it is kept for them (a discarded one is not).
    const bool told =
        m_meetingNumber != 0 && (m_audioHeldToldFor == m_meetingNumber || m_notesFailureToldFor == m_meetingNumber);
    return told && (m_state != State::idle ||
                    kept([](const HeldSession& held, quint64 meeting) { return held.meeting == meeting; }));
}

std::optional<QString> MeetingManager::refusedWritesCopy() const
{
    if (m_session && m_session->heldWritesCopy())
        return m_session->heldWritesCopy();
    for (const HeldSession& held : m_sessionsHoldingWrites)
        if (const std::optional<QString> copy = held.session->heldWritesCopy())
            return copy;
    return std::nullopt;
}

void MeetingManager::retryHeldWrites()
{
    const std::weak_ptr<bool> alive = m_alive;
    for (const HeldSession& held : m_sessionsHoldingWrites) {
        held.session->retryHeldWritesAfterEnd([this, alive,
                                               weak = std::weak_ptr<RecordingSession>(held.session)](bool nothingHeld) {
            postToMain([this, alive, weak, nothingHeld] {
                if (alive.expired())
                    return;
                const auto session = weak.lock();
                const auto found = std::find_if(m_sessionsHoldingWrites.begin(), m_sessionsHoldingWrites.end(),
                                                [&](const HeldSession& held) { return held.session == session; });
                if (!session || found == m_sessionsHoldingWrites.end())
                    return;
                if (!nothingHeld) {
                    tellHeldAtEnd(*found);
                    if (!m_heldWritesTimer)
                        m_heldWritesTimer = m_deps.scheduler.repeat(double(RecordingSession::kRetryIntervalMs) / 1000.0,
                                                                    [this] { retryHeldWrites(); });
                    return;
                }
                const bool transcribeTail =
                    found->audioHeld && session->folderPath() && QFileInfo(*session->folderPath()).isDir();
                m_sessionsHoldingWrites.erase(found);
                if (m_sessionsHoldingWrites.empty())
                    m_heldWritesTimer.reset();
                if (transcribeTail)
                    emit heldAudioWritten(*session->folderPath());
            });
        });
    }
}

void MeetingManager::tellHeldAtEnd(HeldSession& held)
{
    if (held.told)
        return;
    held.told = true;
    // The notice that the writes landed follows once they do.
    if (held.meeting == m_meetingNumber) {
        m_notesFailureToldFor = held.meeting;
        m_audioHeldToldFor = held.meeting;
    }
    logErrorMessage(
        "[Meeting] the meeting ended with writes the disk still refuses; they are kept until there is room");
    const std::optional<QString> copy = held.session->heldWritesCopy();
    if (m_deps.notices)
        //: Context: meetings.notice; Title when a meeting ended while the disk refused some of its files.
        m_deps.notices->show(
            {tr("The meeting is not saved yet"),
             copy ? tr("The disk is full. What it refused of the meeting (audio, transcript, notes) is kept in memory "
                       "by Velmorandine and written as soon as there is room: free some space. A copy is kept in %1 "
                       "and put back when Velmorandine starts, if it quits before.")
                        .arg(*copy)
                  //: Context: meetings.notice; Body of that notice.
                  : tr("The disk is full. What it refused of the meeting (audio, transcript, notes) is kept in memory "
                       "only and written as soon as there is room: free some space and keep Velmorandine open until "
                       "then. A logout or restart loses it."),
             {}});
}

QCoro::Task<void> MeetingManager::summarizeFinishedMeeting(std::shared_ptr<RecordingSession> session,
                                                           MeetingNotesPort::Request request)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QString folderName = session->folderPath() ? QFileInfo(*session->folderPath()).fileName() : QString();
    auto stop = std::make_shared<std::stop_source>();
    if (!folderName.isEmpty())
        m_summaryTasks[folderName] = stop;
    const bool allowed = !m_deps.organizationAllowsMeetings || m_deps.organizationAllowsMeetings();
    MeetingNotesPort& notes = m_deps.notes && allowed ? *m_deps.notes : m_transcriptOnlyNotes;
    if (!m_deps.notes || !allowed)
        logMessage(QStringLiteral("[MeetingSummary] the transcript stands for the notes (%1)")
                       .arg(allowed ? QStringLiteral("no notes writer") : QStringLiteral("not allowed here")));
    // Each completed line is published at once, so the window can reveal
    // the notes while they are written; a later meeting's start ends it.
    request.onCompletedLines = [this, alive, stop,
                                weakSession = std::weak_ptr<RecordingSession>(session)](const QString& text) {
        if (alive.expired() || stop->stop_requested())
            return;
        m_partialSummary = PartialSummaryPublication{weakSession, text};
        emit partialSummaryChanged();
    };
    auto summarizing = notes.summarize(std::move(request), stop->get_token());
    MeetingNotesResult output = co_await std::move(summarizing);
    if (alive.expired())
        co_return;
    if (!folderName.isEmpty()) {
        const auto found = m_summaryTasks.find(folderName);
        if (found != m_summaryTasks.end() && found->second == stop)
            m_summaryTasks.erase(found);
    }
    if (stop->stop_requested())
        co_return;
    // Queued on the session's writer, so it lands after the final transcript.
    session->saveMeetingNotes(finishedMeetingNotesOf(output));
    m_lastSummary = SummaryPublication{session, std::move(output)};
    emit lastSummaryChanged();
    // The notes' writing and their showing are over: an idle point.
    FreedMemory::returnToSystem();
}

} // namespace velm

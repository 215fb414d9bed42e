/*
 * Holds the observable state of a meeting and keeps its dependants in step with it. Setters
 * compare, store and then signal, so an unchanged value causes no signal. State changes go through
 * setState into stateDidChange, which informs the neighbours and the speaker side. Changes to
 * segments, language spans or speakers drop the cached window transcript and raise a revision
 * number that views can follow. The constructor wires the watchdog, the dictation registry,
 * speaker labelling and deletion notices to this object, and the destructor shuts the audio paths
 * first.
 */
#include "meeting/MeetingManager.h"

#include "audio/SilentMicDetector.h"
#include "history/RecordingSession.h"
#include "history/RecordingSessionRegistry.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/speakers/MeetingSpeakerNaming.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/OneShotEvent.h"
#include "util/UserDefaults.h"

#include <QMetaEnum>

namespace velm {

namespace {

QString stateName(MeetingManager::State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<MeetingManager::State>().valueToKey(int(state)));
}

// Runs the query against a timer and answers with whichever ends first. The answer is empty when
// time ran out, when the query threw and when it found nothing; only the log tells these apart. A
// query that loses is not cancelled, its late answer is merely dropped.
template <typename T>
QCoro::Task<std::optional<T>> raceDeviceQuery(MeetingScheduler& scheduler, double seconds,
                                              std::function<QCoro::Task<std::optional<T>>()> query)
{
    // Shared by the two coroutines and the waiting caller, so it lives until the last of them is
    // done. The fields have no lock and rely on all three resuming on one thread.
    struct Race {
        std::optional<T> value;
        bool timedOut = false;
        OneShotEvent ended;
    };
    auto race = std::make_shared<Race>();
    // The query and the timer each hold the race; the later one finds it ended.
    [](std::shared_ptr<Race> state, std::function<QCoro::Task<std::optional<T>>()> run) -> QCoro::Task<void> {
        std::optional<T> answer;
        try {
            auto pending = run();
            answer = co_await std::move(pending);
        } catch (const std::exception& error) {
            logErrorMessage("Audio device query failed:", QString::fromUtf8(error.what()));
        }
        // After a timeout the event is already set, and writing the value now would change a
        // result that was given up.
        if (!state->ended.isSet()) {
            state->value = std::move(answer);
            state->ended.set();
        }
    }(race, std::move(query));
    // The lambda captures nothing, because its closure is gone after this statement while the
    // coroutine still sleeps; parameters live in the coroutine's frame. The scheduler is held by
    // reference only, so it must outlive the sleep, even when the query has long answered.
    [](std::shared_ptr<Race> state, MeetingScheduler& clock, double limit) -> QCoro::Task<void> {
        auto slept = clock.sleep(limit);
        co_await std::move(slept);
        if (!state->ended.isSet()) {
            state->timedOut = true;
            state->ended.set();
        }
    }(race, scheduler, seconds);
    auto ended = race->ended.wait();
    co_await ended;
    // The limit is cut to whole seconds for the log: 2.5 appears as 2.
    if (race->timedOut)
        logErrorMessage(QStringLiteral("Audio device query timed out after %1 seconds").arg(qint64(seconds)));
    std::optional<T> result = race->value;
    co_return result;
}

} // namespace

QCoro::Task<std::optional<VLAudioDevice>>
withDeviceQueryTimeout(MeetingScheduler& scheduler, double seconds,
                       std::function<QCoro::Task<std::optional<VLAudioDevice>>()> query)
{
    return raceDeviceQuery<VLAudioDevice>(scheduler, seconds, std::move(query));
}

QCoro::Task<std::optional<uint32_t>> withDeviceQueryTimeout(MeetingScheduler& scheduler, double seconds,
                                                            std::function<QCoro::Task<std::optional<uint32_t>>()> query)
{
    return raceDeviceQuery<uint32_t>(scheduler, seconds, std::move(query));
}

// The callbacks handed out here capture this object or parts of its dependencies, so they are
// valid only during its lifetime. The notification centre and the defaults are optional and
// skipped when null.
MeetingManager::MeetingManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_micSilence(std::make_unique<SilentMicDetector>(SilentMicDetector::meeting()))
{
    MeetingCaptureWatchdog::Dependencies watchdog;
    watchdog.uptime = [scheduler = &m_deps.scheduler] { return scheduler->uptime(); };
    watchdog.conditions = [this] { return captureConditions(); };
    watchdog.restartSystemCapture = [hub = &m_deps.systemAudio](QString reason) {
        return hub->restart(std::move(reason));
    };
    watchdog.isOtherAudioPlaying = m_deps.isOtherAudioPlaying;
    watchdog.runInBackground = m_deps.runInBackground;
    watchdog.stopForWriteFailure = [this](const QString&) {
        stopForWriteFailure(tr("Couldn't save meeting audio, so the recording was stopped."));
    };
    watchdog.microphoneLost = [this] {
        logErrorMessage("[MeetingCaptureHealth] the microphone delivers no audio");
        reportRecordingFailure(m_meetingNumber, {MeetingRecordingFailure::Kind::microphoneLost, {}});
    };
    // The controller's own clock drives the tick, so it follows the meeting's timers.
    watchdog.tickOnOwnTimer = false;
    m_watchdog = std::make_unique<MeetingCaptureWatchdog>(std::move(watchdog));
    connect(&m_deps.sessions, &RecordingSessionRegistry::dictationMicActiveChanged, this,
            [this](bool active) { dictationMicrophoneChanged(active); });
    if (m_deps.defaults) {
        const QString email = m_deps.defaults->stringValue(QStringLiteral("userEmail"));
        // Left unset when no address is stored, so that an empty text is not taken for one.
        if (!email.isEmpty())
            m_summaryContext.ownEmail = email;
    }
    makeSpeakerNaming();
    speakerLabelling().setPublicationHandler(
        [this](MeetingSpeakerLabelling::Publication publication) { applySpeakerPublication(std::move(publication)); });
    if (m_deps.notifications) {
        m_deps.notifications->addObserver(notifications::recordingWillDelete, this,
                                          [this](const Notification& notification) {
                                              // The notice carries the folder name as a string; an
                                              // object of another type is ignored.
                                              if (notification.object.typeId() == QMetaType::QString)
                                                  handleRecordingWillDelete(notification.object.toString());
                                          });
    }
}

MeetingManager::~MeetingManager()
{
    {
        // Taking the mutex waits for whoever holds it. Code that tests the gate under this mutex
        // therefore either finishes before the teardown starts or finds it closed, which is why
        // this comes before the taps and the pipeline.
        const std::unique_lock closing(m_captureGate->mutex);
        m_captureGate->open = false;
    }
    *m_alive = false;
    if (m_micTapID)
        m_deps.microphone.removeTap(*m_micTapID);
    if (m_systemTapID) {
        // A destructor cannot await, so the unsubscribing runs on by itself.
        auto unsubscribe = m_deps.systemAudio.unsubscribe(*m_systemTapID);
        Q_UNUSED(unsubscribe);
    }
    m_flushTimer.reset();
    m_levelTimer.reset();
    m_healthTimer.reset();
    // Taps not yet removed may still hold the pipeline: it accepts nothing
    // more and hands on no more mixes.
    if (m_pipeline) {
        m_pipeline->stopAccepting();
        m_pipeline->drain(true);
    }
}

// Makes a title fit for one line. Control and format characters become a space if they are white
// space and vanish otherwise: "Plan", a tab, "Q3" and a zero-width space give "Plan Q3". A title
// of nothing but such characters comes out empty.
QString MeetingManager::cleanTitle(const QString& title)
{
    QString cleaned;
    cleaned.reserve(std::min<qsizetype>(title.size(), kMaxTitleLength));
    for (const QChar character : title) {
        const auto category = character.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            cleaned.append(character.isSpace() ? QChar(u' ') : QChar());
        else
            cleaned.append(character);
    }
    // Null characters stood in for those to drop. They must go before simplified(), so that the
    // spaces on both sides of a dropped character still merge into one.
    cleaned.remove(QChar());
    cleaned = cleaned.simplified();
    // The length counts UTF-16 units, so a character outside the basic plane uses two.
    if (cleaned.size() > kMaxTitleLength) {
        cleaned.truncate(kMaxTitleLength);
        // Never leave half a surrogate pair.
        if (cleaned.back().isHighSurrogate())
            cleaned.chop(1);
    }
    return cleaned;
}

// Listeners of the signal run before the follow-up work in stateDidChange: they see the new state,
// but the neighbours have not been told yet.
void MeetingManager::setState(State state)
{
    const State old = m_state;
    m_state = state;
    if (old != state)
        emit stateChanged(state);
    stateDidChange(old);
}

void MeetingManager::stateDidChange(State old)
{
    if (old == m_state)
        return;
    // What the window said of the microphone held only while it recorded.
    if (m_state != State::recording)
        dictationMicrophoneChanged(false);
    // The count is 0 before a pipeline exists.
    const qint64 samples = m_pipeline ? m_pipeline->totalSamplesWritten() : 0;
    logPublicMessage(QStringLiteral("[MeetingLifecycle] %1 -> %2; hasSession=%3, samples=%4")
                         .arg(stateName(old), stateName(m_state), m_session ? "true" : "false")
                         .arg(samples));
    if (m_deps.neighbours) {
        // The toast goes only when recording ends, while the speaker monitor is set at each change
        // and is on during recording alone.
        if (old == State::recording)
            m_deps.neighbours->dismissMeetingToast();
        m_deps.neighbours->setSpeakerMonitorActive(m_state == State::recording);
    }
    noteSpeakerStateChange();
}

// No message and an empty message count as different when compared, yet listeners receive an empty
// text for both.
void MeetingManager::setStatusMessage(std::optional<QString> message)
{
    if (m_statusMessage == message)
        return;
    // Read before the move: GCC 16 takes the freshly assigned optional for
    // uninitialised when it is read back at once.
    const QString text = message ? *message : QString();
    m_statusMessage = std::move(message);
    emit statusMessageChanged(text);
}

void MeetingManager::setAuthorizingStart(bool value)
{
    if (m_isAuthorizingStart == value)
        return;
    m_isAuthorizingStart = value;
    emit isAuthorizingStartChanged(value);
}

void MeetingManager::setRecordingStartedAt(QDateTime at)
{
    // Validity is compared besides the value, so a change between unset and set is always
    // signalled.
    if (m_recordingStartedAt == at && m_recordingStartedAt.isValid() == at.isValid())
        return;
    m_recordingStartedAt = std::move(at);
    emit recordingStartedAtChanged(m_recordingStartedAt);
}

void MeetingManager::setInputLevel(float level)
{
    if (m_inputLevel == level)
        return;
    m_inputLevel = level;
    emit inputLevelChanged(level);
}

void MeetingManager::setMeetingPaused(bool value)
{
    if (m_isMeetingPaused == value)
        return;
    m_isMeetingPaused = value;
    emit isMeetingPausedChanged(value);
}

// Takes the parts of the transcript in one step. Missing spans leave the stored ones alone,
// whereas an empty list clears them; a missing hypothesis clears the stored one. All comparisons
// come first, then all stores, then the signals, so a slot never reads new text beside old
// segments.
void MeetingManager::setTranscriptState(QString text, std::vector<RecordingSegment> segments,
                                        std::optional<RecordingSegment> hypothesis,
                                        std::optional<std::vector<LanguageSpan>> spans)
{
    const bool textChanged = text != m_liveTranscript;
    const bool segmentsChanged = segments != m_transcriptSegments;
    const bool hypothesisChanged = hypothesis != m_hypothesisSegment;
    const bool spansChanged = spans && *spans != m_transcriptLanguageSpans;
    if (textChanged)
        m_liveTranscript = std::move(text);
    if (segmentsChanged)
        m_transcriptSegments = std::move(segments);
    if (hypothesisChanged)
        m_hypothesisSegment = std::move(hypothesis);
    if (spansChanged)
        m_transcriptLanguageSpans = std::move(*spans);
    const bool attributionChanged = segmentsChanged || spansChanged;
    // Done before the first signal, so a slot that asks for the window's segments gets them
    // rebuilt. New segments and new spans together raise the revision by one; a change of text or
    // hypothesis alone leaves it as it is.
    if (attributionChanged) {
        m_windowTranscript.invalidate();
        ++m_transcriptAttributionRevision;
    }
    if (textChanged)
        emit liveTranscriptChanged(m_liveTranscript);
    if (segmentsChanged)
        emit transcriptSegmentsChanged();
    if (attributionChanged)
        emit transcriptAttributionRevisionChanged(m_transcriptAttributionRevision);
    if (hypothesisChanged)
        emit hypothesisSegmentChanged();
}

void MeetingManager::setHypothesisSegment(std::optional<RecordingSegment> hypothesis)
{
    if (hypothesis == m_hypothesisSegment)
        return;
    m_hypothesisSegment = std::move(hypothesis);
    emit hypothesisSegmentChanged();
}

// Merges words, speaker turns, languages and names into the rows of the window, through a cache
// that the invalidations elsewhere in this class keep current.
const std::vector<WindowTranscriptSegment>& MeetingManager::windowTranscriptSegments()
{
    // The sides' rows count only where no speaker separation gave turns;
    // they follow the transcript's words, so audio heard ahead of its words
    // does not rebuild the blocks.
    if (m_streamingDiarizerSegments.empty() && m_callSides->bothSidesHeard())
        m_callSideRows = m_callSides->sideRows(m_transcriptSegments);
    else
        m_callSideRows.clear();
    MeetingWindowTranscript::Inputs inputs{
        m_transcriptSegments,   m_streamingDiarizerSegments, m_transcriptLanguageSpans, m_speakerRankIdentities,
        speakerNameOverrides(), m_state != State::recording, m_capturesSystemAudio};
    // The inputs carry only the address of these rows, so they are kept in a member rather than a
    // local.
    inputs.callSideRows = &m_callSideRows;
    return m_windowTranscript.segments(inputs);
}

// The session pointer serves as the identity of the meeting and is only compared here.
void MeetingManager::applySpeakerPublication(MeetingSpeakerLabelling::Publication publication)
{
    // Speakers of an earlier meeting are dropped.
    if (!m_session || m_session.get() != publication.session)
        return;
    std::vector<LiveSpeakerSegment> segments;
    segments.reserve(publication.segments.size());
    for (const LabeledSegment& segment : publication.segments)
        segments.push_back({segment.start, segment.end, segment.speaker});
    // Labels equal to the last ones do not rebuild the transcript. The voices below are passed on
    // either way, since they can bring news while the labels stay the same.
    if (segments != m_streamingDiarizerSegments || publication.rankIdentities != m_speakerRankIdentities) {
        m_streamingDiarizerSegments = std::move(segments);
        m_speakerRankIdentities = std::move(publication.rankIdentities);
        invalidateTranscript();
    }
    receiveVoiceEvidence(publication.voices);
}

// For changes that alter who is shown as speaking while the words stay as they are.
void MeetingManager::invalidateTranscript()
{
    m_windowTranscript.invalidate();
    ++m_transcriptAttributionRevision;
    emit transcriptAttributionRevisionChanged(m_transcriptAttributionRevision);
}

// The cleaned title is what gets compared, so "Call" followed by "Call " causes no second signal.
// Outside a recording the title is ignored.
void MeetingManager::setDetectedCallTitle(const QString& title)
{
    if (m_state != State::recording)
        return;
    const QString cleaned = cleanTitle(title);
    if (m_detectedCallTitle == cleaned)
        return;
    m_detectedCallTitle = cleaned;
    emit detectedCallTitleChanged(cleaned);
}

void MeetingManager::setSelectedTemplateKey(const std::optional<QString>& key)
{
    if (m_selectedTemplateKey == key)
        return;
    m_selectedTemplateKey = key;
    // The signal sends what the getter answers rather than the key passed in.
    emit selectedTemplateKeyChanged(selectedTemplateKey());
}

void MeetingManager::renameLiveTitle(const QString& title)
{
    if (m_state != State::recording)
        return;
    // A title of nothing but spaces cleans to an empty one and is stored as such.
    const QString cleaned = cleanTitle(title);
    if (cleaned == m_liveTitle)
        return;
    m_liveTitle = cleaned;
    emit liveTitleChanged(cleaned);
}

void MeetingManager::handleRecordingWillDelete(const QString& folderName)
{
    const auto found = m_summaryTasks.find(folderName);
    if (found == m_summaryTasks.end())
        return;
    // This only asks the task to stop and does not wait for it. The entry is removed straight
    // away, so a second notice for the same folder finds nothing to do.
    found->second->request_stop();
    m_summaryTasks.erase(found);
}

} // namespace velm

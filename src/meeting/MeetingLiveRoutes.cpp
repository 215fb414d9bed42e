/*
 * Routes a meeting's audio and results into one live transcript. Starting a meeting clears the old
 * state, then picks either a cloud stream fed through a socket or a chunked transcriber that
 * reports through callbacks. Both paths fill separate confirmed lists and share one hypothesis,
 * and publishLiveTranscript rebuilds the public segments and text from these. Results and audio
 * carry a meeting number that is compared with the current one before they touch state. Audio
 * spans may come from another thread, so they wait in a mutex-guarded queue until this object's
 * thread drains it.
 */
#include "meeting/MeetingLiveRoutes.h"

#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "transcription/TranscriptLimits.h"
#include "util/Logger.h"
#include "util/MainThread.h"

#include <QThread>

#include <algorithm>

namespace velm {

MeetingLiveRoutes::MeetingLiveRoutes(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

MeetingLiveRoutes::~MeetingLiveRoutes()
{
    // The casts give both pointers one element type for the loop. A QPointer reads as null once
    // its socket is deleted, hence the check.
    for (BaseWebSocketManager* socket : {static_cast<BaseWebSocketManager*>(m_deepgram.data()),
                                         static_cast<BaseWebSocketManager*>(m_elevenLabs.data())}) {
        if (socket)
            socket->cancelReconnect();
    }
}

// Signals go out only for values that were not already empty, and only after m_meeting holds the
// new number, so a slot reacting to them already sees the new meeting as current. Queued feeds are
// left alone: feedOnThisThread drops those of the old meeting by their number.
void MeetingLiveRoutes::resetForMeeting(quint64 meeting)
{
    dropSockets(0);
    m_meeting = meeting;
    m_selectedBackend.reset();
    m_transcriber.reset();
    m_coverage = MeetingRealtimeCoverage();
    m_timelineEnd = 0;
    m_realtimeConfirmed.clear();
    m_chunkedConfirmed.clear();
    m_chunkedConfirmedText.clear();
    if (!m_transcriptSegments.empty()) {
        m_transcriptSegments.clear();
        emit transcriptSegmentsChanged();
    }
    if (m_hypothesis) {
        m_hypothesis.reset();
        emit hypothesisSegmentChanged();
    }
    if (!m_liveTranscript.isEmpty()) {
        m_liveTranscript.clear();
        emit liveTranscriptChanged();
    }
    if (!m_languageSpans.empty()) {
        m_languageSpans.clear();
        emit transcriptLanguageSpansChanged();
    }
}

void MeetingLiveRoutes::startLiveTranscription(quint64 meeting, const Mode& mode)
{
    // Must come before the switch, since the reset clears m_selectedBackend and m_transcriber,
    // which the chosen route then fills.
    resetForMeeting(meeting);
    const MeetingTranscriptionRoute route = routeForVoiceModel(mode.voiceModelID);
    // True for every route but the plain chunked one, so also for the NVIDIA and Cohere routes,
    // which run the transcriber and leave m_selectedBackend empty.
    const bool realtime = route != MeetingTranscriptionRoute::chunked;
    m_liveRoute = route;
    if (realtime != m_usesRealtimeTranscription) {
        m_usesRealtimeTranscription = realtime;
        emit usesRealtimeTranscriptionChanged();
    }
    switch (route) {
    case MeetingTranscriptionRoute::elevenLabsRealtime:
        // Selected before the stream starts, because applyRealtimeUpdate drops results from a
        // backend that is not the selected one.
        m_selectedBackend = RealtimeBackend::elevenLabs;
        startScribeStream(mode);
        return;
    case MeetingTranscriptionRoute::deepgramRealtime:
        m_selectedBackend = RealtimeBackend::deepgram;
        startDeepgramStream(mode);
        return;
    case MeetingTranscriptionRoute::nvidiaRealtime:
        // The NVIDIA streaming models have no engine on Linux; the chunked
        // transcriber alone carries the live transcript.
        logMessage(QStringLiteral("[MeetingManager] The nvidia realtime stream does not run on this system, "
                                  "transcribing in chunks only"));
        startTranscriber(false, {});
        return;
    case MeetingTranscriptionRoute::cohereStreaming: startTranscriber(true, {}); return;
    case MeetingTranscriptionRoute::chunked: startTranscriber(false, {}); return;
    }
}

// Does nothing without a current meeting, a factory or a transcriber from it. Handlers and already
// covered ranges are set before start(), so the first result finds its handler and the ranges are
// known from the beginning.
void MeetingLiveRoutes::startTranscriber(bool streaming, const std::vector<SampleRange>& externallyTranscribed)
{
    if (!m_meeting || !m_deps.makeTranscriber)
        return;
    std::shared_ptr<MeetingLiveTranscriber> transcriber = m_deps.makeTranscriber(streaming);
    if (!transcriber)
        return;
    m_transcriber = transcriber;
    installTranscriberHandlers(*transcriber, *m_meeting);
    for (const SampleRange& range : externallyTranscribed)
        transcriber->markExternallyTranscribed(range);
    transcriber->start();
}

void MeetingLiveRoutes::installTranscriberHandlers(MeetingLiveTranscriber& transcriber, quint64 meeting)
{
    // The callbacks hold a guarded pointer and the meeting number by value, so one that runs after
    // this object is gone, or after the next meeting began, returns without effect.
    QPointer<MeetingLiveRoutes> self(this);
    transcriber.setOnTranscriptUpdate([self, meeting](QString text, std::vector<RecordingSegment> segments) {
        if (!self || !self->isCurrent(meeting))
            return;
        // Text and segments replace the previous chunked result as a whole; they are not appended.
        self->m_chunkedConfirmedText = std::move(text);
        self->m_chunkedConfirmed = std::move(segments);
        self->publishLiveTranscript();
    });
    transcriber.setOnHypothesisUpdate(
        [self, meeting](QString text, float start, float end, std::optional<MeetingStitchedTranscript> committed) {
            if (!self || !self->isCurrent(meeting))
                return;
            std::optional<RecordingSegment> hypothesis;
            if (!text.isEmpty()) {
                hypothesis = RecordingSegment{};
                hypothesis->text = std::move(text);
                hypothesis->start = start;
                hypothesis->end = end;
            }
            // Committed text is stored before the hypothesis is applied, so both appear in a
            // single publish. The flag forces that publish even when the hypothesis stayed the
            // same.
            if (committed) {
                self->m_chunkedConfirmedText = committed->text;
                self->m_chunkedConfirmed = committed->segments;
            }
            self->applyHypothesis(std::move(hypothesis), committed.has_value());
        });
    transcriber.setOnChunkFailure([self, meeting](QString detail) {
        if (self && self->isCurrent(meeting))
            emit self->chunkTranscriptionFailed(detail);
    });
    transcriber.setLanguageSpanHandler([self, meeting](std::vector<LanguageSpan> spans) {
        if (!self || !self->isCurrent(meeting))
            return;
        self->m_languageSpans = std::move(spans);
        emit self->transcriptLanguageSpansChanged();
    });
}

void MeetingLiveRoutes::feedRealtimeStream(quint64 meeting, std::vector<float> samples, qint64 from, qint64 to)
{
    Q_UNUSED(from); // spans arrive in order and end to end; `to` is the timeline's end
    if (QThread::currentThread() == thread()) {
        // Spans queued earlier by another thread go first, otherwise this newer one would overtake
        // them.
        drainPendingFeeds();
        feedOnThisThread(meeting, samples, to);
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(m_pendingFeedsMutex);
        // Only the span that finds the queue empty posts a drain; later ones ride along with it.
        // Checking and pushing under one lock keeps a span from being left without a drain.
        first = m_pendingFeeds.empty();
        m_pendingFeeds.push_back({meeting, std::move(samples), to});
    }
    if (!first)
        return; // a drain is already on its way
    QPointer<MeetingLiveRoutes> self(this);
    postTo(this, [self] {
        if (self)
            self->drainPendingFeeds();
    });
}

void MeetingLiveRoutes::drainPendingFeeds()
{
    std::vector<PendingFeed> feeds;
    {
        // Swapping keeps the lock short, so the feeding thread does not wait while the sockets
        // take audio. It also empties the queue, which makes the next span post a new drain.
        std::lock_guard lock(m_pendingFeedsMutex);
        feeds.swap(m_pendingFeeds);
    }
    for (const PendingFeed& feed : feeds)
        feedOnThisThread(feed.meeting, feed.samples, feed.to);
}

void MeetingLiveRoutes::feedOnThisThread(quint64 meeting, const std::vector<float>& samples, qint64 to)
{
    if (!isCurrent(meeting))
        return;
    // Advances even when no socket takes the audio, and never moves backwards.
    m_timelineEnd = std::max(m_timelineEnd, to);
    if (samples.empty() || !m_selectedBackend)
        return;
    // The socket takes the span on this thread at once, so the audio it
    // still buffers always ends at the timeline's end.
    if (*m_selectedBackend == RealtimeBackend::elevenLabs && m_elevenLabs)
        m_elevenLabs->sendAudio(samples);
    else if (*m_selectedBackend == RealtimeBackend::deepgram && m_deepgram)
        m_deepgram->sendAudio(samples);
}

void MeetingLiveRoutes::applyRealtimeUpdate(quint64 meeting, RealtimeBackend backend, const QString& text,
                                            const QList<RecordingSegment>& segments, bool isFinal)
{
    // An empty m_selectedBackend also compares unequal, so late results are dropped once no stream
    // is selected.
    if (!isCurrent(meeting) || m_selectedBackend != backend)
        return;
    // Samples to seconds: at 16 kHz, a timeline end of 48000 gives 3.0. Dividing as double keeps
    // precision for long meetings before narrowing to float.
    const float now = float(double(m_timelineEnd) / MeetingRealtimeCoverage::kSampleRate);
    if (isFinal) {
        // A final may yield no segment; the hypothesis is still cleared and the transcript
        // published.
        if (std::optional<RecordingSegment> confirmed = m_coverage.confirmFinal(text, segments, m_timelineEnd))
            m_realtimeConfirmed.push_back(std::move(*confirmed));
        if (m_hypothesis) {
            m_hypothesis.reset();
            emit hypothesisSegmentChanged();
        }
        publishLiveTranscript();
        return;
    }
    const QString trimmed = withoutControlCharacters(text.left(MeetingRealtimeCoverage::kMaxFinalCharacters)).trimmed();
    // A blank interim result leaves the shown hypothesis in place.
    if (trimmed.isEmpty())
        return;
    RecordingSegment hypothesis;
    hypothesis.text = trimmed;
    // The first interim result takes the current timeline end as its start and later ones keep it:
    // begun at 3 s, it still starts at 3 s when updated at 5 s.
    hypothesis.start = m_hypothesis ? m_hypothesis->start : now;
    hypothesis.end = m_hypothesis ? m_hypothesis->end : now;
    applyHypothesis(std::move(hypothesis), false);
}

void MeetingLiveRoutes::applyHypothesis(std::optional<RecordingSegment> hypothesis, bool forcePublish)
{
    const bool changed = hypothesis != m_hypothesis;
    if (!changed && !forcePublish)
        return;
    if (changed) {
        m_hypothesis = std::move(hypothesis);
        emit hypothesisSegmentChanged();
    }
    publishLiveTranscript();
}

void MeetingLiveRoutes::publishLiveTranscript()
{
    std::vector<RecordingSegment> combined;
    if (m_realtimeConfirmed.empty()) {
        combined = m_chunkedConfirmed;
    } else {
        combined = m_realtimeConfirmed;
        combined.insert(combined.end(), m_chunkedConfirmed.begin(), m_chunkedConfirmed.end());
        // Realtime segments starting at 0 and 8 s and a chunked one at 4 s come out as 0, 4, 8.
        // With equal starts the stable sort keeps the realtime segment first.
        std::stable_sort(combined.begin(), combined.end(),
                         [](const RecordingSegment& a, const RecordingSegment& b) { return a.start < b.start; });
    }
    if (combined != m_transcriptSegments) {
        m_transcriptSegments = combined;
        emit transcriptSegmentsChanged();
    }

    const QString hypothesisText = m_hypothesis ? m_hypothesis->text : QString();
    QStringList parts;
    // With chunked results alone the transcriber's own text is used. Once realtime segments exist,
    // the text is joined from the sorted segments, as a single chunked string could not be
    // interleaved with them. The hypothesis comes last in both cases.
    if (m_realtimeConfirmed.empty()) {
        for (const QString& part : {m_chunkedConfirmedText, hypothesisText}) {
            if (!part.isEmpty())
                parts.append(part);
        }
    } else {
        for (const RecordingSegment& segment : combined)
            parts.append(segment.text);
        if (!hypothesisText.isEmpty())
            parts.append(hypothesisText);
    }
    const QString text = parts.join(QLatin1Char(' '));
    if (text != m_liveTranscript) {
        m_liveTranscript = text;
        emit liveTranscriptChanged();
    }
    // Emitted on every call, even if neither segments nor text changed.
    emit liveTranscriptPublished();
}

void MeetingLiveRoutes::applyFinalChunkedTranscript(quint64 meeting, QString text,
                                                    std::vector<RecordingSegment> segments)
{
    if (!isCurrent(meeting))
        return;
    m_chunkedConfirmedText = std::move(text);
    m_chunkedConfirmed = std::move(segments);
    // Cleared before publishing, so provisional words do not trail the final text. Confirmed
    // realtime segments stay and are merged in again.
    if (m_hypothesis) {
        m_hypothesis.reset();
        emit hypothesisSegmentChanged();
    }
    publishLiveTranscript();
}

} // namespace velm

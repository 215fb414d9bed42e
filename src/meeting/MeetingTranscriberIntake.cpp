// Reading the growing recording into the buffer, and the speech scan that
// gives the chunk planner its speech runs.
#include "meeting/MeetingTranscriber.h"

#include "audio/OggOpusReader.h"
#include "audio/SileroVAD.h"
#include "history/RecordingSession.h"
#include "meeting/MeetingSpeechGate.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>

namespace velm {

/// The decoder of output.ogg; used only on the transcriber's strand.
struct MeetingTranscriber::ReaderHolder {
    // Filled before the holder leaves the opening task, so a holder stored in m_reader has a
    // decoder.
    std::unique_ptr<OggOpusReader::Incremental> reader;
};

namespace {

// Carries samples and error together, so that a read that fails halfway still hands over what it
// decoded before.
struct MeetingReadOutcome {
    std::vector<float> samples;
    std::exception_ptr error;
};

struct MeetingScanOutcome {
    std::vector<float> probabilities; // of the windows fed
    std::vector<SpeechSpan> spans;    // from the first window of the scan
    std::exception_ptr error;
};

} // namespace

// Appends whatever the recording has gained since the last call. The file is opened on first use;
// while it is missing or unreadable the call returns quietly and the next one tries again.
QCoro::Task<> MeetingTranscriber::readNewAudio()
{
    if (!m_reader) {
        const auto folder = m_session.folderPath();
        if (!folder)
            co_return;
        const QString path = QDir(*folder).filePath(QStringLiteral("output.ogg"));
        if (!QFileInfo::exists(path))
            co_return;
        auto open = m_executor->run([path]() -> std::shared_ptr<ReaderHolder> {
            try {
                auto holder = std::make_shared<ReaderHolder>();
                holder->reader = std::make_unique<OggOpusReader::Incremental>(path);
                return holder;
            } catch (const std::exception&) {
                return nullptr; // not readable yet: tried again on the next call
            }
        });
        std::shared_ptr<ReaderHolder> opened = co_await open;
        if (!opened)
            co_return;
        m_reader = std::move(opened);
    }
    // The task holds its own share of the reader, so the decoder lives until the read has ended.
    auto reading = m_executor->run([holder = m_reader]() {
        MeetingReadOutcome outcome;
        try {
            // Reads before it asks for the end: the file grows, so having reached its end on the
            // last call does not mean there is nothing now.
            do {
                std::vector<float> piece = holder->reader->readAvailable(OggOpusReader::kReadStep);
                outcome.samples.insert(outcome.samples.end(), piece.begin(), piece.end());
            } while (!holder->reader->atEOF());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    MeetingReadOutcome outcome = co_await reading;
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            logErrorMessage("Meeting chunker failed to decode ogg: " + localizedDescriptionOf(error));
            // Every failure is logged, but only the first is reported, as this runs again and
            // again during a meeting.
            if (!m_reportedDecodeFailure) {
                m_reportedDecodeFailure = true;
                reporter().captureError(error);
            }
        } catch (...) {
            logErrorMessage("Meeting chunker failed to decode ogg: unknown error");
        }
    }
    // Samples decoded before a failing read stay, so buffered positions keep
    // matching positions in the file.
    m_buffer.insert(m_buffer.end(), outcome.samples.begin(), outcome.samples.end());
    // Buffer and head grow by the same amount, which keeps m_bufferStart plus the buffer's size
    // equal to m_head. trimBuffer keeps this too.
    m_head += qint64(outcome.samples.size());
    applyBacklogLimit();
}

// Gives up the oldest pending audio when transcription falls too far behind. With a limit of 1000,
// a head at 5000 and the cursor at 3500, the cursor jumps to 4000 and 500 samples are dropped.
void MeetingTranscriber::applyBacklogLimit()
{
    if (m_head - m_transcribedCursor <= m_config.maxPendingSamples)
        return;
    const qint64 newCursor = m_head - m_config.maxPendingSamples;
    logErrorMessage(QStringLiteral("Meeting chunker backlog overflow — dropping %1 pending samples")
                        .arg(newCursor - m_transcribedCursor));
    if (!m_reportedBacklogOverflow) {
        m_reportedBacklogOverflow = true;
        reporter().captureError(
            DomainError(QStringLiteral("MeetingTranscriber"), 1, QStringLiteral("Meeting chunk backlog overflow")));
    }
    m_transcribedCursor = newCursor;
    trimBuffer();
    if (m_streaming)
        resetStreamingAfterBacklog();
}

// Returns the part of the range that is still buffered, which may be shorter than asked or empty.
// With the buffer covering 1000 to 1500, a request for 900 to 1200 gives the 200 samples from
// 1000.
std::vector<float> MeetingTranscriber::samples(qint64 from, qint64 to) const
{
    const qint64 first = std::max<qint64>(0, from - m_bufferStart);
    const qint64 last = std::min<qint64>(qint64(m_buffer.size()), to - m_bufferStart);
    if (first >= last)
        return {};
    return std::vector<float>(m_buffer.begin() + first, m_buffer.begin() + last);
}

void MeetingTranscriber::trimBuffer()
{
    // Keeps overlapSamples before the cursor for the next chunk. With a buffer from 0, the cursor
    // at 48000 and an overlap of 16000, 32000 samples go. Early in the meeting the value is
    // negative and nothing is dropped.
    const qint64 drop =
        std::min<qint64>(qint64(m_buffer.size()), m_transcribedCursor - m_config.overlapSamples - m_bufferStart);
    if (drop <= 0)
        return;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + drop);
    m_bufferStart += drop;
}

// Moves the cursor over ranges that already have text from elsewhere. Only the front is examined,
// so the list has to be in order of position. A range wholly behind the cursor is removed without
// moving it.
void MeetingTranscriber::skipExternallyTranscribed()
{
    while (!m_externallyTranscribed.empty()) {
        const SampleRange range = m_externallyTranscribed.front();
        if (m_transcribedCursor < range.lower)
            return;
        m_transcribedCursor = std::max(m_transcribedCursor, range.upper);
        m_externallyTranscribed.erase(m_externallyTranscribed.begin());
        trimBuffer();
    }
}

qint64 MeetingTranscriber::planningEnd() const
{
    qint64 end = m_head;
    // A chunk must end where the next externally transcribed range begins, or that stretch would
    // be transcribed twice.
    if (!m_externallyTranscribed.empty())
        end = std::min(end, m_externallyTranscribed.front().lower);
    return end;
}

std::shared_ptr<SileroVAD> MeetingTranscriber::loadVAD()
{
    if (m_vad)
        return m_vad;
    // A failed load is remembered, so that the model is not tried again on every scan.
    if (m_vadUnavailable)
        return nullptr;
    std::unique_ptr<SileroVAD> created = SileroVAD::create(m_vadModelPath, 16000, 32, 400, 120, 0.25f);
    if (!created) {
        m_vadUnavailable = true;
        return nullptr;
    }
    m_vad = std::shared_ptr<SileroVAD>(created.release());
    // Without the first pass the network reads every window, as before.
    m_vadGate = MeetingSpeechGate::create(m_vad);
    return m_vad;
}

// Finds the speech between the cursor and the planning end, at most one chunk cap ahead. If the
// detector is missing or fails, the whole stretch is returned as speech, so that audio is
// transcribed rather than skipped. Results are kept between calls, so each scan feeds the detector
// only new audio.
QCoro::Task<std::vector<SampleRange>> MeetingTranscriber::speechRanges(qint64 planningEnd)
{
    const qint64 scanEnd = std::min(planningEnd, m_transcribedCursor + planningConfig().capSamples);
    const qint64 cursor = m_transcribedCursor;
    if (cursor >= scanEnd)
        co_return std::vector<SampleRange>{};
    std::shared_ptr<SileroVAD> vad = loadVAD();
    if (!vad)
        co_return std::vector<SampleRange>{{cursor, scanEnd}};
    // The kept runs serve only while the cursor and the scan end lie around the rescan position. A
    // cursor that went back or jumped past it, or a shorter scan, starts a new series.
    if (cursor < m_vadScanStart || m_vadRescanFrom < cursor || scanEnd < m_vadRescanFrom) {
        m_vadScanStart = cursor;
        m_vadRescanFrom = cursor;
        m_vadSettledSpeech.clear();
        // The stream goes on when the new series starts inside what it has
        // read (a chunk cut past the rescan position); a jump back or past it
        // begins a new one there.
        if (cursor < m_vadProbabilitiesFrom || cursor > m_vadStreamFed) {
            m_vadStreamStart = cursor;
            m_vadStreamFed = cursor;
            m_vadStreamRestart = true;
            m_vadProbabilitiesFrom = cursor;
            m_vadProbabilities.clear();
        }
    }
    const qint64 rescanFrom = m_vadRescanFrom;
    // Windows lie on one grid from the stream's start. The scan reads its
    // stretch from the first window at or after the rescan position, with
    // the probabilities the stream already has; only audio the detector has
    // not seen yet goes through the network.
    const qint64 window = vad->windowSamples();
    // The end is rounded down to whole windows and the first window is rounded up. With windows of
    // 500, a stream start of 1000, a scan end of 2700 and a rescan position of 1600, the scan
    // covers 2000 to 2500; the last 200 samples wait for the next call.
    const qint64 gridEnd = m_vadStreamStart + (scanEnd - m_vadStreamStart) / window * window;
    const qint64 firstWindow = m_vadStreamStart + (rescanFrom - m_vadStreamStart + window - 1) / window * window;
    const qint64 feedFrom = m_vadStreamFed;
    const qint64 feedTo = std::max(feedFrom, gridEnd);
    // If the first window lies beyond what was fed, nothing is known yet: the gap still goes
    // through the network to keep the stream unbroken, and skip leaves its windows out of the
    // scan.
    const qint64 knownFrom = std::min(firstWindow, feedFrom);
    const std::vector<float> known(
        m_vadProbabilities.begin() + std::ptrdiff_t((knownFrom - m_vadProbabilitiesFrom) / window),
        m_vadProbabilities.begin() + std::ptrdiff_t((feedFrom - m_vadProbabilitiesFrom) / window));
    const qint64 windowsInScan = std::max<qint64>(0, (gridEnd - firstWindow) / window);
    const qint64 scanSamples = std::max<qint64>(0, scanEnd - firstWindow);
    // The task works on copies and shared pointers. The members that describe the stream are
    // updated only after it has returned without an error.
    auto scanning = m_executor->run([vad, audio = samples(feedFrom, feedTo), restart = m_vadStreamRestart, known,
                                     skip = std::size_t((firstWindow - knownFrom) / window), windowsInScan, scanSamples,
                                     gate = m_vadGate]() {
        MeetingScanOutcome outcome;
        try {
            if (!audio.empty())
                outcome.probabilities =
                    gate ? gate->streamProbabilities(audio, restart) : vad->streamProbabilities(audio, restart);
            std::vector<float> all = known;
            all.insert(all.end(), outcome.probabilities.begin(), outcome.probabilities.end());
            const std::size_t from = std::min(skip, all.size());
            const std::size_t count = std::min(all.size() - from, std::size_t(windowsInScan));
            outcome.spans = vad->segmentsOfProbabilities(std::span<const float>(all.data() + from, count), scanSamples);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    const MeetingScanOutcome outcome = co_await scanning;
    if (outcome.error) {
        QString description = QStringLiteral("unknown error");
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            description = localizedDescriptionOf(error);
        } catch (...) {
        }
        logErrorMessage("Meeting chunker VAD failed: " + description);
        // The stream's state is unknown now: it begins again where it stopped.
        m_vadStreamRestart = true;
        co_return std::vector<SampleRange>{{cursor, scanEnd}};
    }
    // These must change together: the stored probabilities have to reach exactly up to
    // m_vadStreamFed, since later scans index them by position. After a failure neither moves, and
    // the same audio is fed again.
    m_vadProbabilities.insert(m_vadProbabilities.end(), outcome.probabilities.begin(), outcome.probabilities.end());
    m_vadStreamFed = feedTo;
    m_vadStreamRestart = false;
    std::vector<SampleRange> fresh;
    for (const SpeechSpan& span : outcome.spans) {
        const SampleRange run{firstWindow + qint64(span.start), firstWindow + qint64(span.end)};
        if (!run.isEmpty())
            fresh.push_back(run);
    }
    m_vadScannedSamples += feedTo - feedFrom;
    // 960000 samples are one minute, so this logs at most once per minute of meeting.
    if (scanEnd / 960000 > m_vadLoggedMinute) {
        m_vadLoggedMinute = scanEnd / 960000;
        logMessage(QString::asprintf("[MeetingTranscriber] VAD scanned %.0fs of audio for %.0fs of meeting (%.1fx)",
                                     double(m_vadScannedSamples) / 16000.0, double(scanEnd) / 16000.0,
                                     double(m_vadScannedSamples) / double(std::max<qint64>(scanEnd, 1))));
    }
    // Speech that ends within the last second of the scan may still go on, so it is not settled.
    // With a scan end of 160000, a run up to 140000 is settled, while one up to 150000 is left
    // open.
    const qint64 settlePoint = scanEnd - 16000;
    std::vector<SampleRange> settled;
    for (const SampleRange& run : m_vadSettledSpeech) {
        if (run.upper > m_transcribedCursor)
            settled.push_back(run);
    }
    bool newlySettled = false;
    qint64 lastSettledEnd = 0;
    bool openNearEnd = false;
    for (const SampleRange& run : fresh) {
        if (run.upper <= settlePoint) {
            settled.push_back(run);
            newlySettled = true;
            lastSettledEnd = run.upper;
        } else {
            openNearEnd = true;
        }
    }
    m_vadSettledSpeech = settled;
    // With an open run the next scan begins after the last settled run, or where this one did, and
    // so reads the open run again from its start. Without one it can move up to the settle point.
    if (newlySettled)
        m_vadRescanFrom = lastSettledEnd;
    if (!openNearEnd)
        m_vadRescanFrom = std::max(m_vadRescanFrom, settlePoint);
    // The rescan position only moves on, and a new series starts at or after
    // it: windows before it are never read again.
    const qint64 nextFirstWindow =
        m_vadStreamStart + (m_vadRescanFrom - m_vadStreamStart + window - 1) / window * window;
    // Drops whole windows only, so that the first one kept stays on the grid.
    const qint64 drop =
        std::clamp<qint64>((nextFirstWindow - m_vadProbabilitiesFrom) / window, 0, qint64(m_vadProbabilities.size()));
    m_vadProbabilities.erase(m_vadProbabilities.begin(), m_vadProbabilities.begin() + std::ptrdiff_t(drop));
    m_vadProbabilitiesFrom += drop * window;
    std::vector<SampleRange> result;
    for (const SampleRange& run : m_vadSettledSpeech) {
        // Runs settled in this very scan are also in fresh and end after rescanFrom. The second
        // test leaves them out here, so that they are not returned twice.
        if (run.upper > m_transcribedCursor && run.upper <= rescanFrom) {
            const SampleRange clipped{std::max(run.lower, m_transcribedCursor), run.upper};
            if (!clipped.isEmpty())
                result.push_back(clipped);
        }
    }
    result.insert(result.end(), fresh.begin(), fresh.end());
    co_return result;
}

} // namespace velm

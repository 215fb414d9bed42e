// Reading the growing recording into the buffer, and the speech scan that
// gives the chunk planner its speech runs.
#include "meeting/MeetingTranscriber.h"

#include "audio/OggOpusReader.h"
#include "audio/SileroVAD.h"
#include "history/RecordingSession.h"
#include "util/CrashReporter.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>

namespace velm {

/// The decoder of output.ogg; used only on the transcriber's strand.
struct MeetingTranscriber::ReaderHolder {
    std::unique_ptr<OggOpusReader::Incremental> reader;
};

namespace {

struct MeetingReadOutcome {
    std::vector<float> samples;
    std::exception_ptr error;
};

struct MeetingScanOutcome {
    std::vector<SpeechSpan> spans;
    std::exception_ptr error;
};

} // namespace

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
    auto reading = m_executor->run([holder = m_reader]() {
        MeetingReadOutcome outcome;
        try {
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
    m_head += qint64(outcome.samples.size());
    applyBacklogLimit();
}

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
    const qint64 drop =
        std::min<qint64>(qint64(m_buffer.size()), m_transcribedCursor - m_config.overlapSamples - m_bufferStart);
    if (drop <= 0)
        return;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + drop);
    m_bufferStart += drop;
}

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
    if (!m_externallyTranscribed.empty())
        end = std::min(end, m_externallyTranscribed.front().lower);
    return end;
}

std::shared_ptr<SileroVAD> MeetingTranscriber::loadVAD()
{
    if (m_vad)
        return m_vad;
    if (m_vadUnavailable)
        return nullptr;
    std::unique_ptr<SileroVAD> created = SileroVAD::create(m_vadModelPath, 16000, 32, 400, 120, 0.25f);
    if (!created) {
        m_vadUnavailable = true;
        return nullptr;
    }
    m_vad = std::shared_ptr<SileroVAD>(created.release());
    return m_vad;
}

QCoro::Task<std::vector<SampleRange>> MeetingTranscriber::speechRanges(qint64 planningEnd)
{
    const qint64 scanEnd = std::min(planningEnd, m_transcribedCursor + planningConfig().capSamples);
    const qint64 cursor = m_transcribedCursor;
    if (cursor >= scanEnd)
        co_return std::vector<SampleRange>{};
    std::shared_ptr<SileroVAD> vad = loadVAD();
    if (!vad)
        co_return std::vector<SampleRange>{{cursor, scanEnd}};
    if (cursor < m_vadScanStart || m_vadRescanFrom < cursor || scanEnd < m_vadRescanFrom) {
        m_vadScanStart = cursor;
        m_vadRescanFrom = cursor;
        m_vadSettledSpeech.clear();
    }
    const qint64 rescanFrom = m_vadRescanFrom;
    auto scanning = m_executor->run([vad, audio = samples(rescanFrom, scanEnd)]() {
        MeetingScanOutcome outcome;
        try {
            outcome.spans = vad->voiceActivitySegments(audio);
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
        co_return std::vector<SampleRange>{{cursor, scanEnd}};
    }
    std::vector<SampleRange> fresh;
    for (const SpeechSpan& span : outcome.spans) {
        const SampleRange run{rescanFrom + qint64(span.start), rescanFrom + qint64(span.end)};
        if (!run.isEmpty())
            fresh.push_back(run);
    }
    m_vadScannedSamples += scanEnd - rescanFrom;
    if (scanEnd / 960000 > m_vadLoggedMinute) {
        m_vadLoggedMinute = scanEnd / 960000;
        logMessage(QString::asprintf("[MeetingTranscriber] VAD scanned %.0fs of audio for %.0fs of meeting (%.1fx)",
                                     double(m_vadScannedSamples) / 16000.0, double(scanEnd) / 16000.0,
                                     double(m_vadScannedSamples) / double(std::max<qint64>(scanEnd, 1))));
    }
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
    if (newlySettled)
        m_vadRescanFrom = lastSettledEnd;
    if (!openNearEnd)
        m_vadRescanFrom = std::max(m_vadRescanFrom, settlePoint);
    std::vector<SampleRange> result;
    for (const SampleRange& run : m_vadSettledSpeech) {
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

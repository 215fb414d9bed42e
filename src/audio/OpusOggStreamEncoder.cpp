/*
 * Encodes mono samples to Opus, wraps the packets in Ogg pages and writes them to a file on one
 * serial queue. Samples gather in a pending buffer, leave it frame by frame as packets, and become
 * pages that pass through a held buffer to the disk. On a full disk the pages stay held and are
 * retried by a later append, finish or relocate; other write errors end the stream. The encoding
 * state changes only on that queue once the constructor has written the headers, and atomics serve
 * the threads that poll it. Only finish adds the end page; destruction does not.
 */
#include "audio/OpusOggStreamEncoder.h"

#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <ogg/ogg.h>
#include <opus/opus.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace velm {

namespace {

DomainError encodeError(int code, const QString& message)
{
    return DomainError(kOpusEncodeErrorDomain, code, message);
}

DomainError posixError(int number, const QString& path)
{
    return DomainError(kPosixErrorDomain, number,
                       QVariantMap{{kLocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(number))},
                                   {kFilePathErrorKey, path}});
}

void putLittleEndian(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 19-byte OpusHead packet. The sample rate in it only records the input's rate: pre-skip and
// granule positions count at 48000 Hz regardless.
std::vector<unsigned char> identificationPacket(int sampleRate)
{
    std::vector<unsigned char> packet(19, 0);
    std::memcpy(packet.data(), "OpusHead", 8);
    packet[8] = 1; // version
    packet[9] = 1; // channels
    putLittleEndian(&packet[10], OpusOggStreamEncoder::kPreSkip, 2);
    putLittleEndian(&packet[12], std::uint32_t(sampleRate), 4);
    // Output gain 0 and mapping family 0 are already zero.
    return packet;
}

std::vector<unsigned char> commentPacket()
{
    static constexpr char kVendor[] = "velmorandine";
    // The length excludes the terminating zero. The four zero bytes left at the packet's end say
    // that no user comments follow.
    const std::size_t vendorLength = sizeof(kVendor) - 1;
    std::vector<unsigned char> packet(8 + 4 + vendorLength + 4, 0);
    std::memcpy(packet.data(), "OpusTags", 8);
    putLittleEndian(&packet[8], vendorLength, 4);
    std::memcpy(&packet[12], kVendor, vendorLength);
    return packet;
}

int randomSerialNumber()
{
    std::random_device device;
    std::uniform_int_distribution<int> distribution(1, std::numeric_limits<int>::max());
    return distribution(device);
}

} // namespace

// Everything the queued work needs, kept apart from the encoder object so that a running job can
// keep it alive through a shared pointer. The plain fields belong to the queue after construction.
struct OpusOggStreamEncoder::State {
    QString fileURL;
    OpusEncoder* encoder = nullptr;
    ogg_stream_state os{};
    bool streamInitialized = false;
    int fileHandle = -1;
    std::int64_t sampleRate = 0;
    std::int64_t frameSize = 0;
    // One frame's length in granule units: 320 samples at 16000 Hz advance the position by 960.
    std::int64_t frameSamples48k = 0;
    std::vector<unsigned char> pktBuf;
    std::vector<float> padded;
    std::vector<float> pending;
    // Samples before this index are already encoded; moving it is cheaper than erasing from the
    // front for every frame.
    std::size_t pendingHead = 0;
    // Starts at 2 because the two header packets are numbers 0 and 1.
    std::int64_t packetno = 2;
    std::int64_t granulepos = 0;
    std::int64_t lastPagedGranulepos = 0;
    bool finished = false;
    /// The end page is made; only what is held may still wait for the disk.
    std::atomic<bool> ended{false};
    // While false, the destructor deletes the file; true leaves it to whoever took it over.
    std::atomic<bool> consumed{false};
    std::atomic<bool> failed{false};
    FailureHandler onFailure;
    ByteWriter byteWriter;
    HoldHandler onHold;
    // Bytes of whole pages not yet on disk, in stream order, and where each
    // page ends in the stream with its granule position.
    std::string held;
    std::deque<std::pair<std::int64_t, std::int64_t>> pageEnds;
    std::int64_t bytesQueued = 0;
    std::int64_t bytesOnDisk = 0;
    // The granule of the last page that is wholly written, which is what samplesOnDisk reports
    // from.
    std::atomic<std::int64_t> granuleOnDisk{0};
    std::atomic<bool> holding{false};

    // Also runs when the constructor throws halfway, so each resource is released only if it was
    // really acquired.
    ~State()
    {
        if (encoder != nullptr)
            opus_encoder_destroy(encoder);
        if (streamInitialized)
            ogg_stream_clear(&os);
        closeFile();
        if (!consumed.load() && !fileURL.isEmpty())
            QFile::remove(fileURL);
    }

    void closeFile()
    {
        if (fileHandle >= 0)
            ::close(fileHandle);
        fileHandle = -1;
    }

    /// Writes what is held; false, with the refusal, while the disk refuses.
    bool writeHeld()
    {
        // Progress is kept even when the disk refuses. With 5000 bytes held, pages ending at 2500
        // and 5000, and a refusal after 3000, the first 3000 are erased, the first page counts as
        // on disk, and the next try resumes at byte 3000, in the middle of the second page.
        std::size_t done = 0;
        int refusal = 0;
        while (done < held.size()) {
            const ssize_t written = byteWriter ? byteWriter(fileHandle, held.data() + done, held.size() - done)
                                               : ::write(fileHandle, held.data() + done, held.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write that takes nothing without an error is treated as a full disk; retrying
                // at once could loop forever.
                refusal = written < 0 ? errno : ENOSPC;
                break;
            }
            done += std::size_t(written);
        }
        held.erase(0, done);
        bytesOnDisk += std::int64_t(done);
        while (!pageEnds.empty() && pageEnds.front().first <= bytesOnDisk) {
            granuleOnDisk.store(pageEnds.front().second);
            pageEnds.pop_front();
        }
        if (refusal == 0) {
            // The exchange makes onHold fire once for each change of state, not for every write
            // that succeeds.
            if (holding.exchange(false)) {
                logMessage("[OpusStreamEncoder] the held audio is on disk again");
                if (onHold)
                    onHold(false, posixError(0, fileURL));
            }
            return true;
        }
        const DomainError error = posixError(refusal, fileURL);
        // Only a full disk or quota passes once the user frees space; past
        // the bound memory should keep, the stream ends here too.
        if ((refusal != ENOSPC && refusal != EDQUOT) || held.size() > kMaxHeldBytes)
            throw error;
        // Repeated refusals stay quiet: the log line and the callback come only with the first
        // one.
        if (!holding.exchange(true)) {
            logError("[OpusStreamEncoder] the disk refused audio; holding it until it can be written", &error);
            if (onHold)
                onHold(true, error);
        }
        return false;
    }

    // Queues a page and tries to write it. While the disk is refusing and older bytes wait, the
    // page is only queued, so a long append does not knock on a full disk for every page; the next
    // append, finish or relocate tries again.
    void writePage(const ogg_page& page)
    {
        lastPagedGranulepos = granulepos;
        held.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
        held.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
        bytesQueued += page.header_len + page.body_len;
        // The end is an offset in the whole stream, not in `held`, so it stays right when written
        // bytes are erased from the front.
        pageEnds.emplace_back(bytesQueued, std::int64_t(ogg_page_granulepos(&page)));
        // Held pages go first, so one refused write never reorders the stream.
        if (held.size() == std::size_t(page.header_len + page.body_len) || !holding.load())
            writeHeld();
    }

    // Moves the stream to a new file by copying what was written so far through the open
    // descriptor. Until the copy is complete the old descriptor and path stay in use, so a failure
    // leaves the stream as it was. The file at the old path is not removed here.
    bool relocate(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        const int target = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (target < 0)
            return false;
        // The open file still holds every byte written, though no name leads to it.
        std::vector<char> buffer(std::size_t(1) << 16);
        std::int64_t offset = 0;
        bool copied = true;
        // Copies exactly the bytes counted as written; held bytes follow later through writeHeld.
        // The target's write position then stands at the end of the copy, where the stream goes
        // on.
        while (copied && offset < bytesOnDisk) {
            const auto wanted = std::size_t(std::min<std::int64_t>(std::int64_t(buffer.size()), bytesOnDisk - offset));
            const ssize_t got = ::pread(fileHandle, buffer.data(), wanted, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                copied = false;
                break;
            }
            for (ssize_t put = 0; put < got;) {
                const ssize_t written = byteWriter ? byteWriter(target, buffer.data() + put, std::size_t(got - put))
                                                   : ::write(target, buffer.data() + put, std::size_t(got - put));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    copied = false;
                    break;
                }
                put += written;
            }
            offset += got;
        }
        if (!copied) {
            ::close(target);
            ::unlink(native.constData());
            return false;
        }
        closeFile();
        fileHandle = target;
        fileURL = path;
        if (!held.empty()) {
            // The stream is in its new file; a refusal of what waits there
            // (EIO, past the bound) ends it as any failed write does.
            try {
                writeHeld();
            } catch (const Error& error) {
                fail(error);
            }
        }
        // True says that the stream has moved, not that the held bytes were written: they may
        // still wait, or their failure may have ended the stream.
        return true;
    }

    // Reports only the first failure. finish sets the flag itself and throws instead, so its
    // errors do not reach onFailure.
    void fail(const Error& error)
    {
        if (failed)
            return;
        failed = true;
        logError("OpusStreamEncoder write failed", &error);
        if (onFailure)
            onFailure(error);
    }

    // Forces out pages even when they are not full, until no packet is left inside libogg.
    void flushPages()
    {
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0)
            writePage(page);
    }

    // libogg copies the packet's bytes, so the caller may reuse its buffer at once; this is also
    // why casting away const does no harm. The granule is the stream position at the packet's end.
    void submit(const unsigned char* data, long bytes, bool beginning, bool end, std::int64_t granule,
                std::int64_t number)
    {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(data);
        packet.bytes = bytes;
        packet.b_o_s = beginning ? 1 : 0;
        packet.e_o_s = end ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = number;
        if (ogg_stream_packetin(&os, &packet) != 0)
            throw encodeError(-1, QStringLiteral("ogg_stream_packetin failed"));
    }

    // The flush after each packet keeps the headers on pages of their own, as Ogg Opus requires:
    // the first page holds only the identification packet, and audio starts on a fresh page.
    void writeHeaders()
    {
        const auto head = identificationPacket(int(sampleRate));
        submit(head.data(), long(head.size()), true, false, 0, 0);
        flushPages();
        lastPagedGranulepos = 0;
        const auto tags = commentPacket();
        submit(tags.data(), long(tags.size()), false, false, 0, 1);
        flushPages();
    }

    void compactPending()
    {
        const std::size_t waiting = pending.size() - pendingHead;
        // Moves the rest forward only when it is no longer than the used part, so the copying
        // stays in proportion to the samples encoded. With 320 used and 640 waiting nothing moves;
        // with 640 used and 320 waiting the 320 move to the front.
        if (pendingHead > 0 && pendingHead >= waiting) {
            if (waiting == 0)
                pending.clear();
            else
                pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingHead));
            pendingHead = 0;
        }
    }

    // Encodes every whole frame and, when final, the rest padded with silence. With frames of 320
    // and 700 samples waiting, a normal call encodes two and leaves 60; a final call encodes a
    // third from those 60 and 260 zeros. A final call with nothing waiting adds no packet.
    void drain(bool final)
    {
        for (;;) {
            const auto count = std::int64_t(pending.size() - pendingHead);
            if (count < frameSize && !(final && count > 0))
                return;
            // Exactly one full frame left is also the last one, and needs no padding.
            const bool last = final && count <= frameSize;
            opus_int32 bytes;
            if (count >= frameSize) {
                bytes = opus_encode_float(encoder, pending.data() + pendingHead, int(frameSize), pktBuf.data(),
                                          kMaxPacketBytes);
                pendingHead += std::size_t(frameSize);
            } else {
                std::fill(std::copy(pending.begin() + std::ptrdiff_t(pendingHead), pending.end(), padded.begin()),
                          padded.end(), 0.0f);
                bytes = opus_encode_float(encoder, padded.data(), int(frameSize), pktBuf.data(), kMaxPacketBytes);
                pendingHead = pending.size();
            }
            // Must follow the encode call, which reads straight from `pending`.
            compactPending();
            if (bytes < 1)
                throw encodeError(bytes, QStringLiteral("opus_encode_float failed: %1").arg(bytes));
            granulepos += frameSamples48k;
            submit(pktBuf.data(), bytes, false, false, granulepos, packetno);
            // libogg normally waits for a full page. Forcing one once enough audio has gathered
            // bounds how much is missing from the file at any moment; the last frame forces out
            // all that is left.
            const bool force = last || granulepos - lastPagedGranulepos >= kMaxBufferedGranules;
            ogg_page page;
            while ((force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) != 0)
                writePage(page);
            ++packetno;
            if (last)
                return;
        }
    }

    // Samples that arrive after the end or a failure are dropped silently. Errors do not leave
    // this method: they go through fail to the failure handler.
    void append(const std::vector<float>& samples, bool pageOut)
    {
        if (finished || failed || ended)
            return;
        try {
            // The disk may have room again: what waits goes first.
            if (!held.empty())
                writeHeld();
            // A few frames at a time: a long flush is never copied whole
            // beside the caller's samples, and the frames come out the same.
            const std::size_t piece = std::size_t(kPieceFrames * frameSize);
            for (std::size_t at = 0; at < samples.size() && !failed;) {
                const std::size_t count = std::min(piece, samples.size() - at);
                pending.insert(pending.end(), samples.begin() + std::ptrdiff_t(at),
                               samples.begin() + std::ptrdiff_t(at + count));
                at += count;
                drain(false);
            }
            // Writes out the packets made so far; a rest shorter than a frame stays in `pending`
            // for the next append.
            if (pageOut)
                flushPages();
        } catch (const Error& error) {
            fail(error);
        }
    }

    // Ends the stream and returns its path. Calling again after success just returns the path;
    // calling again after a full disk repeats only the writing.
    QString finish()
    {
        if (finished)
            return fileURL;
        if (failed)
            throw encodeError(-1, QStringLiteral("encoder in failed state"));
        // Once the end packet exists, a retry must not encode another one.
        if (!ended)
            try {
                drain(true);
                // The encoder's output lags its input by a short lookahead. One more frame of
                // silence pushes the last real samples out, and its packet carries the
                // end-of-stream mark.
                std::fill(padded.begin(), padded.end(), 0.0f);
                const opus_int32 bytes =
                    opus_encode_float(encoder, padded.data(), int(frameSize), pktBuf.data(), kMaxPacketBytes);
                if (bytes < 1)
                    throw encodeError(bytes, QStringLiteral("lookahead flush encode failed: %1").arg(bytes));
                granulepos += frameSamples48k;
                submit(pktBuf.data(), bytes, false, true, granulepos, packetno);
                // Set before the pages are flushed, because a full disk makes the flush return
                // normally with the end page still held.
                ended = true;
                flushPages();
                ++packetno;
            } catch (const Error&) {
                failed = true;
                throw;
            }
        // The end of the stream is only final once everything held is
        // written: a full disk keeps it held for a later finish.
        bool written = false;
        try {
            written = held.empty() || writeHeld();
        } catch (const Error&) {
            failed = true;
            throw;
        }
        // `failed` stays false here, so the caller can free space and call finish again.
        if (!written)
            throw posixError(ENOSPC, fileURL);
        // The data must have reached the disk before the stream may count as finished.
        if (::fsync(fileHandle) != 0)
            throw posixError(errno, fileURL);
        const int handle = fileHandle;
        // Cleared before closing, so that the destructor cannot close the same number a second
        // time, when it might already belong to another file.
        fileHandle = -1;
        if (::close(handle) != 0)
            throw posixError(errno, fileURL);
        finished = true;
        return fileURL;
    }
};

OpusOggStreamEncoder::OpusOggStreamEncoder(int sampleRate, std::optional<QString> filePath, FailureHandler onFailure,
                                           ByteWriter byteWriter, HoldHandler onHold)
    : m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.byteWriter = std::move(byteWriter);
    s.onHold = std::move(onHold);
    // sampleRate * 20 must not overflow, and opus accepts only a few rates anyway.
    if (sampleRate <= 0 || sampleRate > 48000)
        throw encodeError(OPUS_BAD_ARG, QStringLiteral("opus_encoder_create failed: %1").arg(OPUS_BAD_ARG));

    m_queue = std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.opusEncoder"));
    s.sampleRate = sampleRate;
    s.onFailure = std::move(onFailure);
    s.frameSize = s.sampleRate * kFrameMilliseconds / 1000;
    // Multiplied before dividing so the integer division loses nothing early: 320 * 48000 / 16000
    // = 960.
    s.frameSamples48k = s.frameSize * 48000 / s.sampleRate;
    s.pktBuf.assign(kMaxPacketBytes, 0);
    s.padded.assign(std::size_t(s.frameSize), 0.0f);

    const bool ownFile = !filePath.has_value();
    const QString path = ownFile ? QDir(QDir::tempPath())
                                       .filePath(QStringLiteral("vl-opus-%1.ogg")
                                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()))
                                 : *filePath;
    // A file at the caller's path is kept from the start; our own temporary one is deleted with
    // the state unless setConsumed(true) is called.
    s.consumed = !ownFile;
    const QByteArray native = QFile::encodeName(path);
    // Readable too: a file whose folder is removed is copied out of it (relocate).
    s.fileHandle = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (s.fileHandle < 0) {
        s.consumed = true; // nothing of ours to delete
        throw posixError(errno, path);
    }
    s.fileURL = path;

    int error = OPUS_OK;
    s.encoder = opus_encoder_create(sampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (s.encoder == nullptr || error != OPUS_OK) {
        if (s.encoder != nullptr)
            opus_encoder_destroy(s.encoder);
        s.encoder = nullptr;
        throw encodeError(error, QStringLiteral("opus_encoder_create failed: %1").arg(error));
    }
    if (const int set = opus_encoder_ctl(s.encoder, OPUS_SET_COMPLEXITY(kComplexity)); set != OPUS_OK)
        throw encodeError(set, QStringLiteral("opus complexity not set: %1").arg(set));
    if (ogg_stream_init(&s.os, randomSerialNumber()) != 0)
        throw encodeError(-1, QStringLiteral("ogg_stream_init failed"));
    s.streamInitialized = true;
    // Less than a frame waits between pieces: a piece and that rest fit.
    s.pending.reserve(std::size_t((kPieceFrames + 1) * s.frameSize));
    // The state's destructor closes and, for our own temporary file, deletes
    // the file when this throws.
    s.writeHeaders();
}

OpusOggStreamEncoder::~OpusOggStreamEncoder()
{
    // Queued work holds the state weakly: dropping our reference first makes
    // it skip what is still queued; the executor then drains and joins.
    m_state.reset();
    m_queue.reset();
}

// Returns at once. The weak reference lets jobs still queued at destruction turn into no-ops
// instead of keeping the state and its file alive.
void OpusOggStreamEncoder::append(std::vector<float> samples, bool pageOut)
{
    std::weak_ptr<State> weak = m_state;
    m_queue->post([weak, samples = std::move(samples), pageOut] {
        if (auto state = weak.lock())
            state->append(samples, pageOut);
    });
}

// Waits until the appends queued before it have run, by queuing an empty job behind them. It does
// not force out a page or write held bytes.
QCoro::Task<void> OpusOggStreamEncoder::flush()
{
    co_await m_queue->run([] {});
}

void OpusOggStreamEncoder::waitForAppends()
{
    // On the queue's own worker the earlier appends have already run, and waiting there would
    // block the job being waited for.
    if (m_queue->isCurrent())
        return;
    // Shared with the job, so the promise outlives set_value even if the waiting thread wakes and
    // returns first.
    auto done = std::make_shared<std::promise<void>>();
    auto reached = done->get_future();
    m_queue->post([done] { done->set_value(); });
    reached.wait();
}

std::size_t OpusOggStreamEncoder::pendingCapacity()
{
    // The buffer belongs to the worker, so its capacity is read only after the queued appends are
    // through.
    waitForAppends();
    return m_state ? m_state->pending.capacity() : 0;
}

QString OpusOggStreamEncoder::finish()
{
    if (m_queue->isCurrent())
        return m_state->finish(); // waiting on our own worker would never end
    auto promise = std::make_shared<std::promise<QString>>();
    auto result = promise->get_future();
    // A strong reference, unlike in append: the caller waits for the result, so this job must not
    // be skipped.
    std::shared_ptr<State> state = m_state;
    m_queue->post([state, promise] {
        try {
            promise->set_value(state->finish());
        } catch (...) {
            // Carries the error across threads; result.get() throws it again to the caller.
            promise->set_exception(std::current_exception());
        }
    });
    return result.get();
}

bool OpusOggStreamEncoder::consumed() const
{
    return m_state->consumed.load();
}

void OpusOggStreamEncoder::setConsumed(bool consumed)
{
    m_state->consumed.store(consumed);
}

QString OpusOggStreamEncoder::filePath() const
{
    return m_state->fileURL;
}

std::int64_t OpusOggStreamEncoder::samplesOnDisk() const
{
    // Pre-skip is no real audio, so it comes off first: a remainder of 96000 at a rate of 16000
    // gives 32000 samples. With only headers on disk the difference is not positive and the answer
    // is 0.
    const std::int64_t granule = m_state->granuleOnDisk.load() - kPreSkip;
    return granule <= 0 ? 0 : granule * m_state->sampleRate / 48000;
}

bool OpusOggStreamEncoder::isEnded() const
{
    // True as soon as the end packet is made, which can be before finish has succeeded, while
    // pages still wait for the disk.
    return m_state->ended.load();
}

bool OpusOggStreamEncoder::isFailed() const
{
    return m_state->failed.load();
}

bool OpusOggStreamEncoder::isHolding() const
{
    return m_state->holding.load();
}

// Blocks until the move has run behind all work queued earlier. It is refused after a successful
// finish, when the descriptor is closed, and after a failure, but still allowed while an ended
// stream waits for the disk.
bool OpusOggStreamEncoder::relocate(const QString& path)
{
    if (m_queue->isCurrent())
        return !m_state->finished && !m_state->failed && m_state->relocate(path);
    auto promise = std::make_shared<std::promise<bool>>();
    auto result = promise->get_future();
    std::shared_ptr<State> state = m_state;
    m_queue->post(
        [state, promise, path] { promise->set_value(!state->finished && !state->failed && state->relocate(path)); });
    return result.get();
}

} // namespace velm

#pragma once

#include "util/Error.h"

#include <QString>

#include <QCoroTask>

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class SerialExecutor;

/// Error domain of the encoder's own failures.
inline const QString kOpusEncodeErrorDomain = QStringLiteral("OpusEncode");
/// Error domain of failed system calls; the code is the errno value.
inline const QString kPosixErrorDomain = QStringLiteral("NSPOSIXErrorDomain");
/// User-info key holding the path of the file an error is about.
inline constexpr auto kFilePathErrorKey = "NSFilePath";

/// Turns a stream of mono float samples into an Ogg Opus file while the
/// recording is still running: 20 ms frames, written page by page at least
/// every 0.5 s of audio, so the file on disk is always a valid stream up to
/// its last complete page. All encoding runs on the encoder's own serial
/// worker.
///
/// A write the file system refuses (a full disk) does not end the stream:
/// the pages are held in memory, up to kMaxHeldBytes, and written with the
/// next append or at the finish, in order, so the file stays one valid
/// stream. Only past that bound does the stream fail.
class OpusOggStreamEncoder {
public:
    using FailureHandler = std::function<void(const Error&)>;
    /// Writes bytes to the open file as ::write does; tests put a full disk
    /// in its place.
    using ByteWriter = std::function<ssize_t(int descriptor, const void* data, std::size_t length)>;
    /// Called on the encoder's worker when pages start being held (`held`
    /// true, with the refusal) and when all of them are on disk again.
    using HoldHandler = std::function<void(bool held, const Error& why)>;

    /// Opens the file (the given path, or a new temporary
    /// "vl-opus-<UUID>.ogg"), creates the codec and writes both header pages.
    /// Any thread. Throws DomainError (domains above) on failure.
    explicit OpusOggStreamEncoder(int sampleRate, std::optional<QString> filePath = std::nullopt,
                                  FailureHandler onFailure = {}, ByteWriter byteWriter = {}, HoldHandler onHold = {});
    /// Drops samples still queued, closes the file and deletes it unless consumed.
    ~OpusOggStreamEncoder();
    OpusOggStreamEncoder(const OpusOggStreamEncoder&) = delete;
    OpusOggStreamEncoder& operator=(const OpusOggStreamEncoder&) = delete;

    /// Queues samples for encoding. Any thread; non-blocking. Ignored once
    /// finished or failed. `onFailure` is called on the encoder's worker.
    /// With `pageOut`, every whole frame of them is written out in pages at
    /// once rather than when a page is due, so a crash right after loses none.
    void append(std::vector<float> samples, bool pageOut = false);

    /// Completes when every append issued before it has been processed; it
    /// does not force pages out. Any thread with an event loop.
    QCoro::Task<void> flush();
    /// Blocks until every append issued before it has been processed (its
    /// pages, as far as they are due, are on disk). Any thread; from the
    /// encoder's own worker it returns at once.
    void waitForAppends();

    /// Encodes what remains, ends the stream, syncs and closes the file and
    /// returns its path; later calls return the same path. Blocks until the
    /// queued work is done. Any thread (from the encoder's own worker, for
    /// example in onFailure, it runs in place). Throws. While the disk still
    /// refuses pages held for it, throws ENOSPC and keeps them: a later call
    /// writes them and ends the file (appends are ignored from the first call).
    QString finish();
    /// True once finish() made the end of the stream, whether or not it is all
    /// on disk yet. Any thread.
    bool isEnded() const;
    /// True once a write failed for good (an error no freed space mends, or
    /// more held than memory should keep): nothing more reaches the file. Any thread.
    bool isFailed() const;

    /// The file belongs to someone else: the encoder does not delete it.
    /// True from the start when the caller gave the path. Any thread.
    bool consumed() const;
    void setConsumed(bool consumed);

    /// Any thread.
    QString filePath() const;

    /// Samples (at the stream's rate) whose pages are wholly on disk. Any thread.
    std::int64_t samplesOnDisk() const;
    /// True while pages wait in memory for the disk. Any thread.
    bool isHolding() const;
    /// The file at `path` was removed (or its folder): writes the stream so
    /// far to a new file there, from the open one, and goes on in it. Blocks
    /// until done; false (the old file kept) when it cannot. A failure to
    /// write what was held into the new file ends the stream through
    /// `onFailure`; nothing is thrown. Any thread.
    bool relocate(const QString& path);
    /// Room kept for samples that wait for a whole frame, in samples: it
    /// stays a few frames however long an append. After the appends issued
    /// before it. Any thread.
    std::size_t pendingCapacity();

    /// Audio held for a full disk, at most: hours of speech at this codec's rate.
    static constexpr std::size_t kMaxHeldBytes = std::size_t(48) << 20;

    static constexpr int kFrameMilliseconds = 20;
    static constexpr int kMaxPacketBytes = 4000;
    /// An append is taken into the frame buffer this many frames at a time.
    static constexpr int kPieceFrames = 3;
    /// A recorded voice at 16 kHz decodes as close to what was said at 3 as
    /// at the library's default of 10 (log-spectral distance 8.95 against
    /// 8.86 dB), for 40 % of its time (70 % of 5's); synthetic speech loses a
    /// little more (9.10 against 8.29 dB, 8.68 at 5).
    static constexpr int kComplexity = 3;
    static constexpr std::int64_t kMaxBufferedGranules = 24000;
    static constexpr int kPreSkip = 312;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialExecutor> m_queue;
};

} // namespace velm

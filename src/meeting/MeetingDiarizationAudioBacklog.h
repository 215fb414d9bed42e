#pragma once

#include "util/Error.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace velm {

/// Both channels of a meeting's audio kept on disk while the diarizers are
/// not ready: two nameless spill files (no folder entry, private to the
/// process, gone when the backlog goes), appended frame by frame and read
/// back in order. A frame is one float per channel, 8 bytes of the quota.
/// No lock: one serial queue uses it.
class MeetingDiarizationAudioBacklog {
public:
    static constexpr std::uint64_t kDefaultQuotaBytes = std::uint64_t(1) << 28;

    class Error : public velm::Error, public UserFacingError {
    public:
        enum class Kind { mismatchedChannelLengths, quotaExceeded, invalidReadSize, shortRead };
        explicit Error(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString domain() const override { return QStringLiteral("MeetingDiarizationAudioBacklog.Error"); }
        int code() const override { return int(m_kind); }
        QString localizedDescription() const override;
        QString localizedMessage() const override { return localizedDescription(); }
        bool operator==(const Error& other) const { return m_kind == other.m_kind; }

    private:
        Kind m_kind;
    };

    /// The positioned I/O calls; tests replace them to fail like a full disk.
    struct FileIO {
        std::function<ssize_t(int fd, const void* data, size_t bytes, off_t offset)> pwrite;
        std::function<ssize_t(int fd, void* data, size_t bytes, off_t offset)> pread;
        static FileIO system();
    };

    /// Spill files in `folder` (empty: defaultSpillFolder()). Throws the file
    /// error when one cannot be made.
    explicit MeetingDiarizationAudioBacklog(std::uint64_t maxBytes = kDefaultQuotaBytes, QString folder = {},
                                            FileIO io = FileIO::system());
    ~MeetingDiarizationAudioBacklog();

    /// velmorandine/meeting-audio in the user's cache folder, on disk: the
    /// quota is hundreds of megabytes, too much for the runtime folder, a
    /// memory-backed file system the whole session shares. Made (or made
    /// private again) with mode 0700; the system's temporary folder when
    /// that fails.
    static QString defaultSpillFolder();
    MeetingDiarizationAudioBacklog(const MeetingDiarizationAudioBacklog&) = delete;
    MeetingDiarizationAudioBacklog& operator=(const MeetingDiarizationAudioBacklog&) = delete;

    /// Throws Error (nothing written) or the file error (counters unchanged).
    void append(const std::vector<float>& system, const std::vector<float>& microphone);
    /// The next frames, at most `maxSamples`; none once everything was read.
    std::optional<std::pair<std::vector<float>, std::vector<float>>> readNext(std::int64_t maxSamples);

    std::int64_t writtenSamples() const { return m_writtenSamples; }
    std::int64_t readSamples() const { return m_readSamples; }
    std::uint64_t maxBytes() const { return m_maxBytes; }

    /// An open, nameless read-write file in `folder`: O_TMPFILE, else a
    /// mkstemp file unlinked at once. Throws the file error.
    static int makeSpillFile(const QString& folder);

private:
    void writeSamples(const std::vector<float>& samples, int fd, std::int64_t frame);
    std::vector<float> readSamples(std::int64_t count, int fd, std::int64_t frame);

    int m_systemFile = -1;
    int m_microphoneFile = -1;
    std::uint64_t m_maxBytes;
    std::int64_t m_writtenSamples = 0;
    std::int64_t m_readSamples = 0;
    FileIO m_io;
};

} // namespace velm

#pragma once

#include "util/Error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct OpusDecoder;

namespace velm {

/// Errors of the Ogg Opus reader. Its description is its textual form, for
/// example `invalidStream("bad OpusHead")`.
class OggOpusReaderError : public Error {
public:
    enum class Kind { invalidStream, decoderError, fileReadError };

    static OggOpusReaderError invalidStream(QString text);
    static OggOpusReaderError decoderError(int code);
    static OggOpusReaderError fileReadError();

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    int decoderCode() const { return m_code; }

    QString domain() const override { return QStringLiteral("OggOpusReaderError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;

private:
    OggOpusReaderError(Kind kind, QString text, int code) : m_kind(kind), m_text(std::move(text)), m_code(code) {}
    Kind m_kind;
    QString m_text;
    int m_code = 0;
};

/// Decodes the Ogg Opus files the stream encoder writes back into mono float
/// samples at 16000 Hz.
class OggOpusReader {
public:
    /// Reads a file in steps; each step returns the samples of the packets
    /// completed since the previous one, so it can follow a file that is
    /// still being written. One owner, one thread at a time.
    class Incremental {
    public:
        /// Throws OggOpusReaderError::fileReadError when the file cannot be opened.
        explicit Incremental(const QString& path);
        ~Incremental();
        Incremental(const Incremental&) = delete;
        Incremental& operator=(const Incremental&) = delete;

        /// Reads at most maxBytes more bytes and returns the decoded samples of
        /// every packet they complete (possibly none). Throws OggOpusReaderError.
        std::vector<float> readAvailable(std::size_t maxBytes = kReadStep);
        /// The same, appended to `out` as they are decoded: a whole file read
        /// into one buffer needs no second buffer for each step. Returns how
        /// many samples were appended.
        std::size_t readAvailableInto(std::vector<float>& out, std::size_t maxBytes = kReadStep);

        bool atEOF() const { return m_atEOF; }
        std::int64_t bytesRead() const { return m_bytesRead; }
        bool hasDecoder() const { return m_decoder != nullptr; }
        int sampleRate() const { return m_sampleRate; }

    private:
        void handlePacket(const unsigned char* data, long bytes, std::vector<float>& out);

        struct OggState;
        int m_fileHandle = -1;
        std::unique_ptr<OggState> m_ogg;
        OpusDecoder* m_decoder = nullptr;
        std::vector<float> m_pcmBuffer;
        std::int64_t m_preSkipRemaining = 0;
        std::int64_t m_packetIndex = 0;
        std::int64_t m_bytesRead = 0;
        int m_sampleRate = 16000;
        bool m_atEOF = false;
    };

    static constexpr std::size_t kReadStep = 65536;

    /// Decodes a whole file. Throws OggOpusReaderError: fileReadError for an
    /// unreadable or empty file, invalidStream("no ogg pages found") when no
    /// identification packet was found. Any thread.
    static std::vector<float> decodeFile(const QString& path);
};

} // namespace velm

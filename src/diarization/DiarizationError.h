#pragma once

#include "util/Error.h"

#include <QString>

namespace velm {

/// Errors of the streaming model path. No user-facing text of its own: the
/// case and its message are what a log shows.
class StreamingDiarizationError : public Error {
public:
    enum class Kind { incompatibleModel, invalidAudio };

    static StreamingDiarizationError incompatibleModel(QString message) { return {Kind::incompatibleModel, message}; }
    static StreamingDiarizationError invalidAudio() { return {Kind::invalidAudio, {}}; }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

    QString domain() const override { return QStringLiteral("StreamingDiarizationError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;
    bool operator==(const StreamingDiarizationError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    StreamingDiarizationError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};

/// Errors of the diarizer and of the audio reader, each with a text for the user.
class DiarizationError : public Error, public UserFacingError {
public:
    enum class Kind {
        invalidAudioFile,
        invalidAudio,
        notLoaded,
        busy,
        sessionAlreadyStarted,
        streamFinished,
        streamFailed
    };

    static DiarizationError invalidAudioFile(QString message) { return {Kind::invalidAudioFile, std::move(message)}; }
    static DiarizationError of(Kind kind) { return {kind, {}}; }

    Kind kind() const { return m_kind; }
    /// The message of `invalidAudioFile`; empty for the other cases.
    QString message() const { return m_message; }

    QString domain() const override { return QStringLiteral("DiarizationError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;
    QString localizedMessage() const override { return localizedDescription(); }
    bool operator==(const DiarizationError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    DiarizationError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};

} // namespace velm

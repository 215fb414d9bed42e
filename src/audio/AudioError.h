#pragma once

#include "util/Error.h"

namespace velm {

/// Failures of the microphone capture engine.
class AudioError : public Error, public UserFacingError {
public:
    enum class Kind { audioUnitCreationFailed, audioUnitStartFailed, deviceSetupFailed, invalidBuffer, conversionFailed };

    static AudioError audioUnitCreationFailed(int status) { return AudioError(Kind::audioUnitCreationFailed, status, {}); }
    static AudioError audioUnitStartFailed(int status) { return AudioError(Kind::audioUnitStartFailed, status, {}); }
    static AudioError deviceSetupFailed(int status) { return AudioError(Kind::deviceSetupFailed, status, {}); }
    static AudioError invalidBuffer(QString text) { return AudioError(Kind::invalidBuffer, 0, std::move(text)); }
    static AudioError conversionFailed(QString text) { return AudioError(Kind::conversionFailed, 0, std::move(text)); }

    Kind kind() const { return m_kind; }
    /// The status payload; -1 when the engine, not the server, found the fault.
    int status() const { return m_status; }
    QString text() const { return m_text; }

    QString domain() const override { return QStringLiteral("AudioError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;
    QString localizedMessage() const override;
    /// Case name and payload, as a value prints: "deviceSetupFailed(status: -1)".
    QString debugDescription() const;

private:
    AudioError(Kind kind, int status, QString text) : m_kind(kind), m_status(status), m_text(std::move(text)) {}

    Kind m_kind;
    int m_status = 0;
    QString m_text;
};

} // namespace velm

/*
 * Carries one failure kind through the general Error interface, which derives domain, code and
 * text from that kind alone.
 */
#pragma once

#include "util/Error.h"

namespace velm {

/// Failures of the native diarization bridge. Equality by case.
class VelmodiarizeError : public Error {
public:
    // The order matters: code() returns the position, from 0 for invalidConfig to 6 for
    // modelUnavailable, so inserting a kind shifts later codes.
    enum class Kind {
        invalidConfig,
        contextCreationFailed,
        streamCreationFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidFilePath,
        modelUnavailable,
    };

    explicit VelmodiarizeError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    bool operator==(const VelmodiarizeError& other) const { return m_kind == other.m_kind; }

    QString domain() const override { return QStringLiteral("VelmodiarizeError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;

private:
    Kind m_kind;
};

} // namespace velm

#pragma once

#include "util/Error.h"

#include <span>
#include <vector>

namespace velm {

class DynNormalizationError : public Error {
public:
    enum class Kind { processingFailed, invalidInput };

    explicit DynNormalizationError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool operator==(const DynNormalizationError& other) const { return m_kind == other.m_kind; }

    QString domain() const override { return QStringLiteral("DynNormalizationError"); }
    int code() const override { return int(m_kind); }
    QString localizedDescription() const override;

private:
    Kind m_kind;
};

/// The application's face of the loudness normalisation core. Reentrant;
/// any thread (it uses all processor threads while it runs).
class DynNormalization {
public:
    /// Throws DynNormalizationError: invalidInput for no samples,
    /// processingFailed when the core gives no result.
    static std::vector<float> normalize(std::span<const float> samples, double targetDb, double ceilingDb,
                                        double sampleRate);

    /// Target -11 dB, ceiling -0.5 dB, 16000 Hz.
    static std::vector<float> normalizeForDictation(std::span<const float> samples);
};

} // namespace velm

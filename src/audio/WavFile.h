#pragma once

#include "util/Error.h"

#include <QString>

#include <span>
#include <vector>

namespace velm {

enum class WavFileOperation { create, append };

/// Reading a WAV file failed; writing reports failure by its result.
class WavFileError : public Error {
public:
    enum class Kind { fileReadError };
    WavFileError() = default;
    Kind kind() const { return Kind::fileReadError; }
    QString domain() const override { return QStringLiteral("WavFileError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return QStringLiteral("fileReadError"); }
};

/// Creates (replacing any file there) or appends to a 16 kHz mono 16-bit WAV
/// file; logs the outcome. False for no samples or on failure. Any thread.
bool writeWavFile(std::span<const float> samples, const QString& path, WavFileOperation operation);

/// All samples of a WAV file as floats. Throws WavFileError. Any thread.
std::vector<float> readWavFile(const QString& path);

/// Duration in seconds; 0 (logged) when unreadable or empty. Any thread.
float wavFileDuration(const QString& path);

} // namespace velm

#pragma once

#include <QString>

namespace velm {

/// A sound-server call that failed: the call's name as the library spells
/// it and the server's (negative) error code.
struct SoundServerError {
    QString call;
    int status = 0;

    /// "<call> <status>", the form logs and stream reasons carry.
    QString text() const { return call + QLatin1Char(' ') + QString::number(status); }
    bool operator==(const SoundServerError&) const = default;
};

} // namespace velm

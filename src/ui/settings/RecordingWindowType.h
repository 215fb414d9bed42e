#pragma once

#include <QString>

namespace velm {

/// What a dictation shows: the floating recording window, the recorder pill
/// or nothing. Never stored as such: it follows from "recordingViewEnabled"
/// and "isMinimized", and travels as the text object of
/// "setRecordingWindowType".
enum class RecordingWindowType { classic, mini, none };

inline QString notificationObject(RecordingWindowType type)
{
    switch (type) {
    case RecordingWindowType::mini: return QStringLiteral("mini");
    case RecordingWindowType::none: return QStringLiteral("none");
    case RecordingWindowType::classic: break;
    }
    return QStringLiteral("classic");
}

} // namespace velm

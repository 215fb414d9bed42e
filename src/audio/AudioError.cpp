#include "audio/AudioError.h"

#include <QCoreApplication>

namespace velm {

QString AudioError::localizedMessage() const
{
    switch (m_kind) {
    case Kind::audioUnitCreationFailed:
        //: Context: recovery.modelOrRecordingError; Recording-start alert details when the audio input cannot be opened. Interpolation is a system status code, verbatim.
        return QCoreApplication::translate("AudioError", "AudioUnit creation failed (status: %1)").arg(m_status);
    case Kind::audioUnitStartFailed:
        //: Context: recovery.modelOrRecordingError; Recording-start alert details when the audio input cannot be started. Interpolation is a system status code, verbatim.
        return QCoreApplication::translate("AudioError", "AudioUnit start failed (status: %1)").arg(m_status);
    case Kind::deviceSetupFailed:
        //: Context: recovery.modelOrRecordingError; Recording-start alert details when the audio device cannot be configured. Interpolation is a system status code, verbatim.
        return QCoreApplication::translate("AudioError", "Device setup failed (status: %1)").arg(m_status);
    case Kind::invalidBuffer:
        return QStringLiteral("Invalid buffer: ") + m_text;
    case Kind::conversionFailed:
        return QStringLiteral("Conversion failed: ") + m_text;
    }
    return {};
}

QString AudioError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::audioUnitCreationFailed:
        return QStringLiteral("AudioUnit creation failed (status: %1)").arg(m_status);
    case Kind::audioUnitStartFailed:
        return QStringLiteral("AudioUnit start failed (status: %1)").arg(m_status);
    case Kind::deviceSetupFailed:
        return QStringLiteral("Device setup failed (status: %1)").arg(m_status);
    default:
        return localizedMessage();
    }
}

QString AudioError::debugDescription() const
{
    switch (m_kind) {
    case Kind::audioUnitCreationFailed:
        return QStringLiteral("audioUnitCreationFailed(status: %1)").arg(m_status);
    case Kind::audioUnitStartFailed:
        return QStringLiteral("audioUnitStartFailed(status: %1)").arg(m_status);
    case Kind::deviceSetupFailed:
        return QStringLiteral("deviceSetupFailed(status: %1)").arg(m_status);
    case Kind::invalidBuffer:
        return QStringLiteral("invalidBuffer(\"%1\")").arg(m_text);
    case Kind::conversionFailed:
        return QStringLiteral("conversionFailed(\"%1\")").arg(m_text);
    }
    return {};
}

} // namespace velm

/*
 * Counts capture events in atomics and renders them as log text, without a lock.
 */
#include "audio/AudioTelemetry.h"

#include "util/Error.h"
#include "util/Logger.h"

#include <QStringList>

namespace velm {

void AudioTelemetry::recordDeviceChange()
{
    // The increment returns the new value, so two threads reporting at once log different numbers.
    const qint64 count = ++m_deviceChanges;
    logMessage(QStringLiteral("Device change   (#%1)").arg(count));
}

void AudioTelemetry::recordError(const std::exception& error)
{
    const qint64 count = ++m_errorCount;
    logErrorMessage(QStringLiteral("Audio error: %1 (total #%2)").arg(localizedDescriptionOf(error)).arg(count));
}

QMap<QString, qint64> AudioTelemetry::metrics() const
{
    // Each counter is loaded separately, so the map may mix values from slightly different
    // moments.
    return {
        {QStringLiteral("bufferUnderruns"), m_bufferUnderruns.load()},
        {QStringLiteral("bufferOverruns"), m_bufferOverruns.load()},
        {QStringLiteral("deviceChanges"), m_deviceChanges.load()},
        {QStringLiteral("errorCount"), m_errorCount.load()},
        {QStringLiteral("recoveryAttempts"), m_recoveryAttempts.load()},
        {QStringLiteral("conversionErrors"), m_conversionErrors.load()},
    };
}

QString AudioTelemetry::describe(const QMap<QString, qint64>& metrics)
{
    QStringList parts;
    // QMap iterates in key order, so bufferOverruns comes before bufferUnderruns; an empty map
    // gives [].
    for (auto it = metrics.begin(); it != metrics.end(); ++it)
        parts << QStringLiteral("\"%1\": %2").arg(it.key()).arg(it.value());
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

} // namespace velm

/*
 * Stores volumes by device id under a mutex. A device exists once `place` has added it; until then
 * reading gives nullopt and setting fails.
 */
#pragma once

#include "platform/InputVolume.h"

#include <QHash>

#include <mutex>

namespace velm {

/// Device volumes the test sets and reads back.
class ScriptedInputVolume final : public InputVolume {
public:
    std::optional<float> volume(const QString& uniqueID) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_volumes.contains(uniqueID))
            return std::nullopt;
        return m_volumes.value(uniqueID);
    }
    bool setVolume(const QString& uniqueID, float volume) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_volumes.contains(uniqueID))
            return false;
        // Stored as given, without clamping; only successful sets reach the counter below.
        m_volumes.insert(uniqueID, volume);
        ++sets;
        return true;
    }
    // Takes no lock itself because `setVolume` does. It fails until `kDefaultInput` has been
    // placed, and counts as a set.
    bool raiseDefaultInputToFull() override { return setVolume(QString::fromLatin1(kDefaultInput), 1.0f); }
    /// The name the default input is placed under.
    static constexpr auto kDefaultInput = "@DEFAULT_SOURCE@";
    void place(const QString& uniqueID, float volume)
    {
        std::lock_guard lock(m_mutex);
        m_volumes.insert(uniqueID, volume);
    }
    int sets = 0;

private:
    std::mutex m_mutex;
    QHash<QString, float> m_volumes;
};

} // namespace velm

/*
 * Keeps outputs by name, with one name marking the default, and logs the volume of each successful
 * volume change. Setters do not notify by themselves: a test calls `announceChange` when the
 * listener should hear of a change. Methods share one mutex, which is released before the listener
 * runs.
 */
#pragma once

#include "platform/OutputVolume.h"

#include <map>
#include <mutex>

namespace velm {

/// Output devices held in memory; every volume set is recorded. Any thread.
class ScriptedOutputVolume final : public OutputVolume {
public:
    std::optional<OutputDeviceState> defaultOutput() override
    {
        std::lock_guard lock(m_mutex);
        return find(defaultName);
    }
    std::optional<OutputDeviceState> output(const QString& name) override
    {
        std::lock_guard lock(m_mutex);
        return find(name);
    }
    bool setChannelVolumes(const QString& name, const std::vector<uint32_t>& volumes) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = outputs.find(name);
        // An unknown name and a scripted failure look alike to the caller, and neither changes the
        // output or adds to the history.
        if (found == outputs.end() || volumeFails)
            return false;
        found->second.channelVolumes = volumes;
        // A temporary state built from the new channel volumes lets `volume()` reduce them to the
        // single figure that is logged.
        volumeHistory.push_back(OutputDeviceState{name, volumes}.volume());
        return true;
    }
    bool setMuted(const QString& name, bool muted) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = outputs.find(name);
        if (found == outputs.end() || muteFails)
            return false;
        found->second.muted = muted;
        return true;
    }
    void setChangeListener(std::function<void()> listener) override
    {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }

    /// Adds or replaces an output; the first one added becomes the default.
    void put(OutputDeviceState state)
    {
        std::lock_guard lock(m_mutex);
        if (defaultName.isEmpty())
            defaultName = state.name;
        // `std::move` is only a cast, so the name is still intact when it is read as the key; the
        // contents move in the assignment that follows.
        outputs[state.name] = std::move(state);
    }
    OutputDeviceState state(const QString& name)
    {
        std::lock_guard lock(m_mutex);
        // Throws `std::out_of_range` for a name that was never put, unlike `output`, which returns
        // nullopt.
        return outputs.at(name);
    }
    void clearHistory()
    {
        std::lock_guard lock(m_mutex);
        volumeHistory.clear();
    }
    std::vector<float> history()
    {
        std::lock_guard lock(m_mutex);
        return volumeHistory;
    }
    /// Tells the listener that an output changed, as the server would.
    void announceChange()
    {
        std::function<void()> listener;
        {
            std::lock_guard lock(m_mutex);
            // Copied so the call happens unlocked, which lets the listener query outputs without
            // deadlocking.
            listener = m_listener;
        }
        if (listener)
            listener();
    }

    std::map<QString, OutputDeviceState> outputs;
    QString defaultName;
    std::vector<float> volumeHistory;
    bool volumeFails = false;
    bool muteFails = false;

private:
    // Expects the caller to hold `m_mutex`; locking here again would deadlock. The result is a
    // copy, so it stays valid after the lock is gone.
    std::optional<OutputDeviceState> find(const QString& name) const
    {
        const auto found = outputs.find(name);
        return found == outputs.end() ? std::nullopt : std::optional(found->second);
    }

    std::mutex m_mutex;
    std::function<void()> m_listener;
};

} // namespace velm

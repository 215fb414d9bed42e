/*
 * Answers device queries from a list and a default id that `setDevices` replaces together under
 * one mutex, so a single query never meets a half-made change. The listener is told once both are
 * in place.
 */
#pragma once

#include "platform/AudioDeviceList.h"

#include <mutex>

namespace velm {

/// A device list set by the test. Thread-safe.
class ScriptedAudioDeviceList final : public AudioDeviceList {
public:
    std::vector<AudioDeviceInfo> devices() override
    {
        std::lock_guard lock(m_mutex);
        return m_devices;
    }
    std::optional<AudioDeviceInfo> device(uint32_t id) override
    {
        std::lock_guard lock(m_mutex);
        for (const auto& device : m_devices)
            if (device.id == id)
                return device;
        return std::nullopt;
    }
    std::optional<uint32_t> defaultInputDevice() override
    {
        std::lock_guard lock(m_mutex);
        // Not checked against the list: the default may be an id for which `device` returns
        // nullopt.
        return m_default;
    }
    void setChangeListener(std::function<void()> listener) override
    {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }

    void setDevices(std::vector<AudioDeviceInfo> devices, std::optional<uint32_t> defaultId)
    {
        std::function<void()> listener;
        {
            std::lock_guard lock(m_mutex);
            m_devices = std::move(devices);
            m_default = defaultId;
            // Copied under the lock and called after it, because a listener will often query the
            // list again and the mutex is not recursive.
            listener = m_listener;
        }
        if (listener)
            listener();
    }

private:
    std::mutex m_mutex;
    std::vector<AudioDeviceInfo> m_devices;
    std::optional<uint32_t> m_default;
    std::function<void()> m_listener;
};

} // namespace velm

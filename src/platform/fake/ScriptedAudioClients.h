/*
 * Serves a stream list from memory and notifies one listener when `set` replaces it. The mutex
 * guards the list and the listener inside the methods, and a change is stored before it is
 * announced.
 */
#pragma once

#include "platform/AudioClients.h"

#include <mutex>

namespace velm {

/// Streams held in memory; `unreachable` plays a server that cannot be asked. Any thread.
class ScriptedAudioClients final : public AudioClients {
public:
    std::optional<std::vector<AudioClientStream>> streams() override
    {
        std::lock_guard lock(m_mutex);
        if (unreachable)
            return std::nullopt;
        return current;
    }
    void setChangeListener(std::function<void()> listener) override
    {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }
    void set(std::vector<AudioClientStream> streams)
    {
        std::function<void()> listener;
        {
            std::lock_guard lock(m_mutex);
            current = std::move(streams);
            listener = m_listener;
        }
        // Called through the copy, with the lock already released: a listener that calls
        // `streams()` straight away would otherwise deadlock on the non-recursive mutex.
        if (listener)
            listener();
    }

    std::vector<AudioClientStream> current;
    bool unreachable = false;

private:
    std::mutex m_mutex;
    std::function<void()> m_listener;
};

} // namespace velm

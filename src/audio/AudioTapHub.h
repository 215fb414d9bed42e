#pragma once

#include <QUuid>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace velm {

/// Fan-out of captured buffers to every registered consumer. Any thread.
/// Handlers are called outside the lock, so a handler may add or remove
/// subscriptions of the same hub; changes take effect from the next broadcast.
template <typename Payload>
class AudioTapHub {
public:
    using Handler = std::function<void(const Payload&)>;

    QUuid add(Handler handler)
    {
        const QUuid id = QUuid::createUuid();
        std::lock_guard lock(m_lock);
        m_taps.emplace(id, std::move(handler));
        return id;
    }

    /// False when `id` was not registered (already removed, or never).
    bool remove(const QUuid& id)
    {
        std::lock_guard lock(m_lock);
        return m_taps.erase(id) > 0;
    }

    int count() const
    {
        std::lock_guard lock(m_lock);
        return int(m_taps.size());
    }

    void removeAll()
    {
        std::lock_guard lock(m_lock);
        m_taps.clear();
    }

    void broadcast(const Payload& payload) const
    {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(m_lock);
            handlers.reserve(m_taps.size());
            for (const auto& entry : m_taps)
                handlers.push_back(entry.second);
        }
        for (const auto& handler : handlers)
            handler(payload);
    }

private:
    mutable std::mutex m_lock;
    std::map<QUuid, Handler> m_taps;
};

} // namespace velm

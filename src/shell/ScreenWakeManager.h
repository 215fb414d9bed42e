#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace velm {

class PowerAssertion;
class PowerInhibitor;

/// Keeps the machine awake while something records: a dictation keeps the
/// display on, a meeting only keeps the system awake. Each kind is held at
/// most once; prevent and allow may be called unpaired.
class ScreenWakeManager {
public:
    enum class Kind { dictation, meeting };

    explicit ScreenWakeManager(PowerInhibitor& inhibitor);
    ~ScreenWakeManager();

    /// Main thread only (the backend talks D-Bus from the main loop).
    /// `onFailure` runs on the main thread when the request cannot be made,
    /// at once, or when the system refuses it later (not after `allowSleep`).
    void preventSleep(Kind kind, std::function<void()> onFailure = {});
    /// Main thread only.
    void allowSleep(Kind kind);
    bool isHeld(Kind kind) const;

    static QString kindName(Kind kind);

private:
    void failed(Kind kind, quint64 request, const std::function<void()>& onFailure);

    struct Held {
        std::unique_ptr<PowerAssertion> assertion;
        quint64 request = 0; ///< Tells a refusal of this request from one of an earlier.
    };
    PowerInhibitor& m_inhibitor;
    mutable std::mutex m_mutex;
    std::map<Kind, Held> m_assertions;
    quint64 m_lastRequest = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm

#pragma once

#include <QString>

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
    void preventSleep(Kind kind);
    /// Main thread only.
    void allowSleep(Kind kind);
    bool isHeld(Kind kind) const;

    static QString kindName(Kind kind);

private:
    void failed(Kind kind, const PowerAssertion* assertion);

    PowerInhibitor& m_inhibitor;
    mutable std::mutex m_mutex;
    std::map<Kind, std::unique_ptr<PowerAssertion>> m_assertions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velm

#pragma once

#include "platform/FrontmostApplication.h"

namespace velm {

/// The frontmost application the test sets; setting it calls the handler.
class ScriptedFrontmostApplication final : public FrontmostApplicationSource {
public:
    void setFrontmost(std::optional<RunningApplication> application)
    {
        m_application = std::move(application);
        if (m_handler)
            m_handler();
    }

    std::optional<RunningApplication> frontmostApplication() override { return m_application; }
    /// The applications of the desktop's windows the test sets.
    QList<RunningApplication> running;
    QList<RunningApplication> runningApplications() override { return running; }
    void setChangeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

    /// The icon every window publishes; none by default.
    void setWindowIcon(std::optional<WindowIconPixels> icon) { m_icon = std::move(icon); }
    std::optional<WindowIconPixels> windowIcon(quint64, int) override { return m_icon; }

private:
    std::optional<RunningApplication> m_application;
    std::function<void()> m_handler;
    std::optional<WindowIconPixels> m_icon;
};

} // namespace velm

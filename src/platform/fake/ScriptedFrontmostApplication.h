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
    void setChangeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

private:
    std::optional<RunningApplication> m_application;
    std::function<void()> m_handler;
};

} // namespace velm

/*
 * Lets overlay tests decide whether the window texture loads, and read back texture loads, draws
 * and the last opacity set.
 */
#pragma once

#include "ui/motion/GenieRenderer.h"

#include <QWindow>

namespace velm::test {

/// A renderer that draws nothing and records what the overlay asks of it.
class ScriptedGenieRenderer final : public GenieRenderer {
public:
    explicit ScriptedGenieRenderer(GenieRenderInputs inputs, bool textureLoads = true)
        : GenieRenderer(std::move(inputs)), m_textureLoads(textureLoads)
    {
    }

    QWindow* window() override { return &m_window; }
    bool loadTexture(const QImage& image) override
    {
        ++textureLoads;
        // The attempt above is counted even if it fails, and a failed load also clears
        // hasTexture() after an earlier success.
        m_hasTexture = m_textureLoads && !image.isNull();
        return m_hasTexture;
    }
    bool loadLaunchTexture(const QImage& image) override
    {
        m_hasLaunch = !image.isNull();
        return m_hasLaunch;
    }
    bool hasTexture() const override { return m_hasTexture; }
    bool hasLaunchTexture() const override { return m_hasLaunch; }
    void setPaused(bool paused) override { m_paused = paused; }
    bool isPaused() const override { return m_paused; }
    void drawNow() override
    {
        ++draws;
        beginFrame();
    }
    void setOpacity(double opacity) override { lastOpacity = opacity; }

    int textureLoads = 0;
    int draws = 0;
    // Outside the range of opacities, so it shows that none has been set yet.
    double lastOpacity = -1;

private:
    QWindow m_window;
    bool m_textureLoads;
    bool m_hasTexture = false;
    bool m_hasLaunch = false;
    // Reports paused until setPaused(false) is called.
    bool m_paused = true;
};

} // namespace velm::test

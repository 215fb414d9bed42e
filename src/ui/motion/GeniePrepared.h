#pragma once

#include <QPointer>
#include <QRect>

#include <memory>

class QWidget;

namespace velm {

class GenieOverlay;

/// A collapse made ready ahead of time: its overlay waits on screen at
/// alpha 0.01 with the first frame drawn and the snapshot loaded. Used by a
/// collapse while the window and target are unchanged and it was primed at
/// most maxAge seconds ago. Main thread only.
class PreparedCollapse {
public:
    PreparedCollapse(std::shared_ptr<GenieOverlay> overlay, QRect windowFrame, QRectF landingRect, double primedAt);

    /// Takes a new snapshot when the window's frame and the target are
    /// exactly as prepared; true when it is current and primedAt is now.
    bool reprime(QWidget* window, QRectF landingRect);
    /// Takes the overlay off the screen; harmless twice.
    void cancel();

    const std::shared_ptr<GenieOverlay>& overlay() const { return m_overlay; }
    QRect windowFrame() const { return m_windowFrame; }
    QRectF landingRect() const { return m_landingRect; }
    double primedAt() const { return m_primedAt; }
    bool isFresh(QWidget* window, QRectF landingRect, double now) const;

    static constexpr double maxAge = 0.5;

private:
    std::shared_ptr<GenieOverlay> m_overlay;
    QRect m_windowFrame;
    QRectF m_landingRect;
    double m_primedAt;
};

/// An expand made ready ahead of time: the hidden window is already on
/// screen at alpha 0.01 under its waiting overlay. Cancelling hides the
/// window again at full alpha.
class PreparedExpand {
public:
    PreparedExpand(std::shared_ptr<GenieOverlay> overlay, QWidget* window, QRect windowFrame, QRectF launchRect,
                   double primedAt);

    bool reprime(QWidget* window, QRectF launchRect);
    /// Takes the overlay off the screen, then hides the window and sets its
    /// alpha back to 1, every time.
    void cancel();

    const std::shared_ptr<GenieOverlay>& overlay() const { return m_overlay; }
    QWidget* window() const { return m_window; }
    QRect windowFrame() const { return m_windowFrame; }
    QRectF launchRect() const { return m_launchRect; }
    double primedAt() const { return m_primedAt; }
    bool isFresh(QWidget* window, QRectF launchRect, double now) const;

    static constexpr double maxAge = 0.5;

private:
    std::shared_ptr<GenieOverlay> m_overlay;
    QPointer<QWidget> m_window;
    QRect m_windowFrame;
    QRectF m_launchRect;
    double m_primedAt;
};

} // namespace velm

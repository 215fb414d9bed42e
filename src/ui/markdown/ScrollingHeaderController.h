#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velm {

/// The header above the editor's text: expanded (its own height) or
/// collapsed (a fixed height), the switch animated over 0.32 s ease-in-out
/// on the motion clock. Each animation takes a token; only the latest one
/// settles, so a switch during a switch replaces it. `onHeightChanged`
/// reports every height change of more than 0.1 points so the editor can
/// restack its text. Main thread only.
class ScrollingHeaderController : public QObject {
    Q_OBJECT
public:
    static constexpr double kAnimationSeconds = 0.32;

    explicit ScrollingHeaderController(QObject* parent = nullptr);

    void install(QWidget* header, bool expanded, double collapsedHeight);
    void update(bool expanded, double collapsedHeight);
    void uninstall();

    QWidget* header() const { return m_header; }
    double height() const { return m_height; }
    bool isAnimating() const { return m_animationToken != m_settledToken; }
    int animationToken() const { return m_animationToken; }
    int settledToken() const { return m_settledToken; }
    /// One animation step on the motion clock; public for tests that step time.
    void advance();

    std::function<void(double height)> onHeightChanged;

private:
    double expandedHeight() const;
    void animateTo(double target);
    void setHeight(double height);

    QPointer<QWidget> m_header;
    std::optional<bool> m_lastExpanded;
    bool m_followsHeader = false; // expanded and settled: the header's own height
    double m_height = 0;
    int m_animationToken = 0;
    int m_settledToken = 0;
    std::optional<double> m_target;
    double m_from = 0;
    double m_startedAt = 0;
    bool m_expanding = false;
    QTimer m_timer;
};

} // namespace velm

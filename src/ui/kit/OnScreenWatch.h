#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velm {

/// Whether a widget can be seen on screen: it is shown, its window is
/// exposed and not minimised, and other windows do not wholly cover its own
/// area (where the window system tells, `WindowCoverage`). Tells when that
/// may have changed: the widget or its window shown, hidden, minimised,
/// exposed, given a native window, covered or uncovered, or the widget moved
/// inside its window (an ancestor moved or resized, as a scroll does). Per-
/// frame work pauses on it. Main thread only.
class OnScreenWatch : public QObject {
    Q_OBJECT
public:
    explicit OnScreenWatch(QWidget& widget, QObject* parent = nullptr);

    static bool isOnScreen(const QWidget& widget);
    bool isOnScreen() const { return m_widget && isOnScreen(*m_widget); }

signals:
    /// Once the events that may change the answer have taken effect (queued;
    /// a burst of them tells once).
    void mayHaveChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void tellLater();

    QPointer<QWidget> m_widget;
    QList<QPointer<QObject>> m_watched; ///< the widget, its ancestors and its window's handle
    bool m_telling = false;
};

} // namespace velm

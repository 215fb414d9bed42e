#pragma once

#include <QObject>
#include <QPointer>

#include <cmath>

class QWidget;

namespace velm {

/// Tells a view the corner radius of the window it is shown in, so its own
/// shapes can match: the radius of our own frameless rounded windows, or a
/// fixed fallback inside windows whose frame the window manager draws. Read
/// on a later turn whenever the view moves into (or out of) a window; the
/// value changes only then. Main thread only.
class WindowCornerRadiusReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius NOTIFY radiusChanged)
public:
    /// The radius where the window's own is unknown.
    static constexpr qreal kFallbackRadius = 12;

    explicit WindowCornerRadiusReader(QWidget* view);

    qreal radius() const { return m_radius; }
    /// The radius of `view`'s window now.
    static qreal readRadius(const QWidget* view);

signals:
    void radiusChanged(qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRead();
    void write(qreal radius);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    qreal m_radius = std::nan("");
};

} // namespace velm

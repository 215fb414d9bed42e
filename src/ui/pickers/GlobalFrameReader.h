#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace velm {

class NotificationCenter;

/// Keeps a view's frame in its window's coordinates (top-left origin): read
/// when the view is shown, moves or resizes, and on every "windowDidMove";
/// a frame that differs from the last is published on a later turn.
/// Pickers read their button's frame with it. Main thread only.
class GlobalFrameReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRectF frame READ frame NOTIFY frameChanged)
public:
    explicit GlobalFrameReader(QWidget* view, NotificationCenter& notifications);

    QRectF frame() const { return m_frame; }
    /// The view's frame in its window's coordinates now.
    static QRectF read(const QWidget* view);

signals:
    void frameChanged(const QRectF& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRead();

    QPointer<QWidget> m_view;
    QRectF m_frame;
    bool m_readScheduled = false;
};

} // namespace velm

#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class QWidget;

namespace velm {

/// Gives a widget a cursor shape (the arrow by default, for surfaces laid
/// over text) and, on request, reports where the widget lies in its window:
/// on entering a window, on every change of its window frame (once per
/// change), and the empty rectangle once when it leaves its window. Window
/// moves on screen do not change window coordinates and report nothing.
class CursorRegion : public QObject {
    Q_OBJECT
public:
    explicit CursorRegion(QWidget* target, const QCursor& cursor = QCursor(Qt::ArrowCursor),
                          std::function<void(QRectF)> onWindowFrameChange = {});

    Qt::CursorShape cursorShape() const { return m_cursor.shape(); }
    /// Takes effect at once.
    void setCursor(const QCursor& cursor);
    void setOnWindowFrameChange(std::function<void(QRectF)> callback) { m_onWindowFrameChange = std::move(callback); }
    QRectF reportedWindowFrame() const { return m_reported; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportWindowFrame();

    QPointer<QWidget> m_target;
    QCursor m_cursor;
    std::function<void(QRectF)> m_onWindowFrameChange;
    QRectF m_reported;
    QPointer<QWidget> m_window;
};

/// A rectangle in window coordinates that text views must step aside from
/// (show the arrow there); fed by a cursor region. Empty excludes nothing.
class CursorExclusionZone {
public:
    QRectF frameInWindow() const { return m_frame; }
    void setFrameInWindow(const QRectF& frame) { m_frame = frame; }
    bool contains(QPointF windowPoint) const { return !m_frame.isEmpty() && m_frame.contains(windowPoint); }

    /// A frame callback for a CursorRegion that stores into `zone`.
    static std::function<void(QRectF)> feeding(const std::shared_ptr<CursorExclusionZone>& zone);

private:
    QRectF m_frame;
};

} // namespace velm

#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRectF>

#include <functional>

class QPainter;

namespace velm {

/// Keeps one drawing as an image while what it shows stays the same, so a
/// repaint driven by something else (the level bars) blits it instead of
/// filling its antialiased paths again. Under a rotation or a scale the
/// drawing is painted directly. Main thread only.
class PillPaintCache {
public:
    /// Draws `paint`, which stays within `bounds` (in the painter's
    /// coordinates), from the image kept under `key`, made anew when the key
    /// or the device's pixel grid changed.
    void draw(QPainter& painter, const QRectF& bounds, const QByteArray& key,
              const std::function<void(QPainter&)>& paint);
    /// Images made so far (for tests and benchmarks).
    int imagesMade() const { return m_imagesMade; }

private:
    QByteArray m_key;
    QImage m_image;
    int m_imagesMade = 0;
};

} // namespace velm

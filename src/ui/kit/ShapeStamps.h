#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace velm {

/// Paints a filled shape through a picture of it made on the first paint and
/// stamped on later ones: rasterising a curved, antialiased outline costs far
/// more than blending an image. The stamp is the fill on transparent pixels
/// with the painter's opacity and at the same sub-pixel place, so stamping it
/// blends to exactly the pixels the fill gives. That holds for one solid or
/// translucent fill per stamp on an unscaled raster painter without clip in
/// source-over mode; elsewhere the shape is drawn directly. Thin strokes are
/// not stamped: their pixels blend differently. Keeps the most recently used
/// `capacity` stamps. Main thread only.
class ShapeStamps {
public:
    using Draw = std::function<void(QPainter&)>;

    explicit ShapeStamps(int capacity = 24) : m_capacity(capacity) {}

    /// Draws `draw` (which fills one shape inside `bounds`, in the painter's
    /// coordinates) as a stamp named `key` plus the bounds' size, the
    /// sub-pixel offset and the painter's opacity. `draw` gets a painter set up as
    /// `painter` is (render hints, pen, brush, font).
    void paint(QPainter& painter, const QRectF& bounds, const QString& key, const Draw& draw);

    /// Stamps made so far (tests).
    int stampsMade() const { return m_made; }

private:
    struct Key {
        QString name;
        qreal width, height, phaseX, phaseY, opacity;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.name, key.width, key.height, key.phaseX, key.phaseY, key.opacity);
        }
    };
    struct Stamp {
        QImage image;
    };

    int m_capacity;
    int m_made = 0;
    QHash<Key, Stamp> m_stamps;
    QList<Key> m_recent;
};

} // namespace velm

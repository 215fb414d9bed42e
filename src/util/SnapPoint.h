#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velm {

enum class SnapEdgeXPosition { right, left, center };
enum class SnapEdgeYPosition { top, bottom, center };
/// The side of the pill the aux panel attaches to.
enum class AuxPin { top, bottom };

/// One of the seventeen resting places of the recorder pill on a screen.
/// `x` and `y` are the top-left corner of the pill window placed there, in
/// Qt's global coordinates (y grows downwards).
struct SnapPoint {
    qint64 id = 0;
    qreal x = 0;
    qreal y = 0;
    SnapEdgeYPosition yEdge = SnapEdgeYPosition::top;
    SnapEdgeXPosition xEdge = SnapEdgeXPosition::center;
    AuxPin auxPin = AuxPin::bottom;

    bool operator==(const SnapPoint&) const = default;
};

/// The snap points and the nearest-point rule. Pure functions.
namespace SnapPoints {

inline constexpr QSizeF kPillWindowSize{240, 160};
/// The id every screen starts with, the top centre.
inline constexpr qint64 kFirstId = 10;

/// The 17 points of a screen whose available area is `visible`, in table
/// order (the order decides ties and the fallback to the first point). Not
/// clamped: an area smaller than `size` gives points outside it.
QList<SnapPoint> forScreen(const QRectF& visible, QSizeF size = kPillWindowSize);
/// The point of `points` with `id`, if any.
std::optional<SnapPoint> withId(const QList<SnapPoint>& points, qint64 id);
/// The point closest to `windowCentre`, over every screen's points in screen
/// order. A point's distance is measured to the bottom-left corner of the
/// window placed there (not to its centre); a tie keeps the earlier point.
/// None without screens.
std::optional<SnapPoint> nearest(const QList<QRectF>& screens, QPointF windowCentre, QSizeF size = kPillWindowSize);

} // namespace SnapPoints

} // namespace velm

Q_DECLARE_METATYPE(velm::SnapPoint)

#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector2D>

namespace velm {

class PaperSheet;

/// How a ghost of the note card looks at one moment of its life.
struct GhostFrameLook {
    double cornerRadius = 0;
    double shadowOpacity = 0;
    double shadowBlur = 0;
    double shadowOffset = 0;
};

/// The sums behind the ghost windows of a dragged note card, apart from any
/// window so they can be checked on their own. Rectangles and points are in
/// screen points with y up; PaperScreenSpace converts from Qt's screens.
class PaperGhostGeometry {
public:
    /// How far the sheet and its shadow may reach from the hand, for a card
    /// of `width` x `height` points.
    static double margin(double width, double height);
    /// The paper window's side for `margin`: the square the sheet swings in.
    static double side(double margin);
    /// How far the tilting card's window reaches beyond the card on each side.
    static double legacyGrow(double width, double height);

    /// Where the paper window goes for the hand `hand`: unchanged while the
    /// hand stays inside the window shrunk by `margin`, else centred on the
    /// hand and snapped to the device pixel grid of `devicePixelRatio`.
    static QPointF windowOrigin(QPointF current, QPointF hand, double margin, double side,
                                double devicePixelRatio);

    /// The look while dragged, `elapsed` seconds after lift: a card turning
    /// into a sharp-cornered sheet over 0.35 s.
    static GhostFrameLook draggedLook(double elapsed);
    /// The look while flying home: back to a resting card as the scale nears
    /// its target.
    static GhostFrameLook flyingLook(float scale, float scaleTarget);
    /// The vanish progress `elapsed` seconds into the 0.2 s vanish.
    static double vanishProgress(double elapsed);

    /// Whether a flying sheet has come to rest on its target.
    static bool hasLanded(const PaperSheet& sheet);

    /// The tilting card's target tilt in radians for a card origin moving at
    /// `velocity` points per second, grabbed at `grab`: 0.01 degree per point
    /// per second, at most 10 degrees either way.
    static double legacyTiltTarget(QPointF velocity, QPointF grab);

    /// The hand point of a card rectangle for a grab point.
    static QPointF handOf(const QRectF& card, QPointF grab);
};

} // namespace velm

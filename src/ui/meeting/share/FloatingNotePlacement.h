#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <optional>

namespace velm {

/// Where the floating note panel opens: centred on the note card it came
/// from, its bottom edge 12 points below the card's; without a card, 24
/// points in from the right edge of the main screen's usable area,
/// centred vertically. The rule is stated with y growing upwards (origin =
/// the window's bottom-left corner) and converted once from and to Qt's
/// screen coordinates. Pure functions.
namespace FloatingNotePlacement {

constexpr int kWidth = 224;
constexpr int kHeight = 240;

struct Screen {
    QRect frame;        ///< Qt coordinates
    QRect visibleFrame; ///< without panels and docks, Qt coordinates
};

/// The window's origin in y-up coordinates, each coordinate truncated
/// towards zero; none without an anchor and a visible frame.
std::optional<QPoint> originYUp(const std::optional<QRectF>& anchorYUp, const std::optional<QRectF>& visibleFrameYUp);

/// The window's frame in Qt coordinates for a card at `anchor` (Qt
/// coordinates), on `screens` (the main one first). A frame that would not
/// lie within one screen is centred on the main screen; none when there is
/// no screen at all.
std::optional<QRect> frame(const std::optional<QRectF>& anchor, const QList<Screen>& screens);

/// The screens Qt knows, the primary one first.
QList<Screen> currentScreens();

} // namespace FloatingNotePlacement

} // namespace velm

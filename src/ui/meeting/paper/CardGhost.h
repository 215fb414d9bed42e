#pragma once

#include <QRectF>

#include <functional>

namespace velm {

/// What follows the pointer while a note card is dragged. Rectangles are
/// global, in Qt's screen coordinates. Main thread only.
class CardGhost {
public:
    virtual ~CardGhost() = default;

    /// Run once when the ghost finds the drag over without being told (the
    /// button up and no move for over a second); the ghost has closed itself.
    std::function<void()> onStranded;

    /// The card's current place; ignored once the ghost flies or vanishes.
    virtual void move(const QRectF& card) = 0;
    /// Flies into `home` and goes; `completion` runs once at the end.
    virtual void flyBack(const QRectF& home, std::function<void()> completion) = 0;
    /// Shrinks and fades where it is; `completion` runs once at the end.
    virtual void vanish(std::function<void()> completion) = 0;
    /// Gone at once, without animation or callback.
    virtual void close() = 0;
};

} // namespace velm

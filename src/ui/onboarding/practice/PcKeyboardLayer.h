#pragma once

#include "ui/onboarding/practice/OnboardingKeycap.h"

#include <QImage>
#include <QList>
#include <QSize>

class QPainter;

namespace velm {

/// What the drawn keyboard's base layer shows, as values: each key drawn in
/// it with its frame and look, the picture's size and pixel ratio, and the
/// symbol images its faces need. Taken on the main thread; drawn on any
/// thread, so that the picture of a step can be made on a worker before the
/// step's first paint.
struct PcKeyboardLayer {
    struct Key {
        QRectF frame; ///< in the keyboard's own points
        OnboardingKeyShape keyShape;
        KeycapLook look;
        bool operator==(const Key&) const = default;
    };

    QSize size; ///< in points
    qreal devicePixelRatio = 1;
    /// Where the keyboard's own (0, 0) lies in the picture.
    QPointF origin;
    QList<Key> keys;
    /// The keys lit keys cover now, as the layer shows them once unlit: not
    /// drawn, only made ahead (prepareCoveredKeys) for the layer after.
    QList<Key> covered;
    /// Filled by `prepareSymbols`; a layer without them draws its symbols
    /// from the symbol set (main thread only).
    KeycapSymbolImages symbols;

    /// The same picture: size, ratio, origin and keys (the symbols follow
    /// from them; the covered keys are not drawn).
    bool drawsSameAs(const PcKeyboardLayer& other) const;
    /// Makes the symbol images of every key. Main thread only.
    void prepareSymbols();
    /// Paints the keys, the painter's origin being the picture's.
    void paint(QPainter& painter) const;
    /// Makes the pictures of the covered keys that the keyboards share (at
    /// whole pixels per point). Any thread once `prepareSymbols` ran; else
    /// main thread only.
    void prepareCoveredKeys() const;
    /// The layer as a transparent premultiplied picture at its pixel ratio
    /// (below 1: drawn at 1 and shrunk).
    /// Any thread once `prepareSymbols` ran; else main thread only.
    QImage render() const;
};

} // namespace velm

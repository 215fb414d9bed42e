#pragma once

#include "ui/onboarding/practice/PcKeyboardLayout.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

class QPainter;
class QPainterPath;

namespace velm {

/// How one keycap is to look right now.
struct KeycapLook {
    bool dark = false;
    bool isHero = false;     ///< part of the shortcut shown: darker face (dark), stronger border (light)
    bool emphasized = false; ///< offered for choosing or pressed: fully opaque
    bool held = false;       ///< down: smaller, stronger legend and border
    bool hovered = false;    ///< the pointer is over it
    bool selectable = false; ///< it reacts to hover and clicks
    bool reduceMotion = false;
    bool showsBottomLip = true;
    qreal sceneryOpacity = 0.5; ///< opacity of a key neither hero nor emphasized
    qreal borderWidth = 1;

    bool operator==(const KeycapLook&) const = default;
};

/// A symbol on a key's face: where it goes, which one and in what colour.
struct KeycapSymbol {
    QRectF rect;
    QString name;
    QColor color;
};

/// Symbol images made beforehand on the main thread (the symbol set draws
/// only there) for a paint on another thread, keyed by
/// `OnboardingKeycap::symbolKey`.
using KeycapSymbolImages = QHash<QString, QImage>;

/// One key of the drawn keyboard: a softly lit rounded key with its printed
/// face, painted by one function for the keyboard's cached base layer and
/// for the glowing keys over it. The paint is split around the aurora that
/// a glowing key lays between the face fill and the highlights.
namespace OnboardingKeycap {

QColor faceFill(bool dark, bool hero);
QColor legendColor(bool dark, bool held);
QColor borderColor(bool dark, bool hero, bool held);
/// Full opacity for hero or emphasized keys, else the scenery opacity.
qreal opacity(const KeycapLook& look);
/// 1 with reduced motion; 0.97 held; 1.02 hovered and selectable; else 1.
qreal scale(const KeycapLook& look);
/// Point size of the upper (shifted) character of a two-character key:
/// 13 over a digit, 18 otherwise.
qreal shiftedCharacterSize(const OnboardingKeyContent& content);

/// The symbols the face of `keySpec` shows inside `key` in `look`.
QList<KeycapSymbol> faceSymbols(const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look);
/// The key of a symbol's image at `scale` pixels per point.
QString symbolKey(const KeycapSymbol& symbol, qreal scale);
/// Adds the images of `symbols` at `scale` to `images`. Main thread only.
void prepareSymbols(const QList<KeycapSymbol>& symbols, qreal scale, KeycapSymbolImages& images);

/// The key's rounded shape inside `key`.
void addShape(QPainterPath& path, const QRectF& key);
/// Drop shadows and the face fill, without scale or opacity.
void paintUnderlay(QPainter& painter, const QRectF& key, const KeycapLook& look);
/// Highlights, the printed face, the border and the bottom lip. Symbols come
/// from `symbols` when given (any thread), else from the symbol set (main
/// thread only).
void paintOverlay(QPainter& painter, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
                  const KeycapSymbolImages* symbols = nullptr);
/// How far the key's shadows reach out of `key`, in points.
QMarginsF chromeMargins(const KeycapLook& look);
/// The key without its printed face (shadows, fill, highlights, border,
/// lip) at its opacity and scale: the same for every key of one size and
/// look, so a layer draws it once and copies it. The face never reaches the
/// border, so the face drawn after it gives the picture `paint` gives.
void paintChrome(QPainter& painter, const QRectF& key, const KeycapLook& look);
/// The printed face alone at the key's opacity and scale.
void paintFace(QPainter& painter, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
               const KeycapSymbolImages* symbols = nullptr);
/// The whole key at its opacity and scale about its centre.
void paint(QPainter& painter, const QRectF& key, const OnboardingKeyShape& keySpec, const KeycapLook& look,
           const KeycapSymbolImages* symbols = nullptr);

} // namespace OnboardingKeycap

} // namespace velm

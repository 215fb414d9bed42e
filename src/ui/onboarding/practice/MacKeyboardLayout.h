#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace velm {

/// What the face of a drawn key shows. One struct for every kind: `kind`
/// says which of the payload fields count.
struct OnboardingKeyContent {
    enum class Kind {
        modifier,      ///< `label` at the bottom centre, `glyph` in a top corner (`trailing`)
        center,        ///< `text` centred at `size`
        cornerSymbol,  ///< symbol `text` in a bottom corner (`trailing`)
        bottomLeading, ///< small word `text` in the bottom-leading corner
        function,      ///< symbol `text` in the middle, "F" + `number` below
        dual,          ///< `text` (shifted) stacked over `second` (plain)
        homeLetter,    ///< `text` centred with the home-row bump under it
        shiftKey,      ///< the shift arrow in a bottom corner (`trailing`)
        touchId,       ///< the sensor key; drawn blank on this desktop
        capsLock,      ///< indicator dot and the caps lock arrow
        fnKey,         ///< the "fn" label
        blank,         ///< nothing (the space bar)
    };

    Kind kind = Kind::blank;
    QString text;
    QString second;
    QString glyph;
    QString label;
    qreal size = 0;
    int number = 0;
    bool trailing = false;

    bool operator==(const OnboardingKeyContent&) const = default;
};

/// One key of the drawn keyboard: its width in key units (1 is a letter
/// key), its face and the app's neutral key code (absent for the sensor key).
struct OnboardingKeyShape {
    qreal units = 1;
    OnboardingKeyContent content;
    std::optional<quint16> keyCode;

    bool operator==(const OnboardingKeyShape&) const = default;
};

/// The six-row PC laptop keyboard the onboarding draws (Ctrl, fn, Super and
/// Alt left of the space bar; Alt or AltGr, Super and Ctrl right of it; the
/// key left of Z where the layout needs it), with the caps of the user's
/// layout, in its own coordinates (origin top-left, y down, 1066 x 443
/// points), and the lookups the keyboard view and the onboarding flow use.
/// Callable from any thread while the caps are not being set.
namespace MacKeyboardLayout {

/// The caps of the user's layout by key code; a key without one shows its
/// US cap.
using Legends = QHash<quint16, KeyLegend>;

struct Row {
    QList<OnboardingKeyShape> keys;
    qreal height = 68;
};

constexpr qreal kUnit = 74;
constexpr qreal kGap = 7;
constexpr qreal kRowHeight = 68;
constexpr qreal kArrowHeight = 32;
constexpr qreal kCornerRadius = 8;
constexpr QSizeF kSize{1066, 443};

/// Width of a key of `units` units.
constexpr qreal keyWidth(qreal units)
{
    return units * kUnit - kGap;
}

/// The six rows, top to bottom, keys left to right (the arrows are not in them).
const QList<Row>& rows();
/// Draws the caps of `legends` from now on (US caps at first). Main thread,
/// before keyboards are made.
void setLegends(const Legends& legends);
const Legends& legends();
/// The caps of every character key of the drawn keyboard in `layout`, and
/// of the right Alt key (AltGr where it is one).
Legends legendsOf(KeyboardLayout& layout);
/// The key of a code; the arrows (123 to 126) too; none for an unknown code.
std::optional<OnboardingKeyShape> keySpec(quint16 keyCode);
/// The key's frame; an unknown code gives the fixed frame (533, 375, 67, 68).
QRectF keyFrame(quint16 keyCode);
/// The frame around every code that has a key; (0, 0, 1, 1) when none has.
QRectF unionFrame(const QSet<quint16>& keyCodes);

/// The eight keys a push-to-talk shortcut may be chosen from: the two
/// Super, two Alt and two Shift keys, Ctrl and fn.
const QSet<quint16>& shortcutKeyCodes();
/// How this desktop names a key: "Right Super", "Left Alt", "Ctrl", "fn",
/// the letter or character; empty for an unknown code.
QString displayName(quint16 keyCode);

constexpr quint16 kRightSuper = 54;
constexpr quint16 kLeftSuper = 55;
constexpr quint16 kLeftShift = 56;
constexpr quint16 kLeftAlt = 58;
constexpr quint16 kControl = 59;
constexpr quint16 kRightShift = 60;
constexpr quint16 kRightAlt = 61;
constexpr quint16 kRightControl = 62;
constexpr quint16 kIsoKey = 10;
constexpr quint16 kDelete = 117;
constexpr quint16 kFn = 63;
constexpr quint16 kSpace = 49;
constexpr quint16 kLeftArrow = 123;
constexpr quint16 kRightArrow = 124;
constexpr quint16 kDownArrow = 125;
constexpr quint16 kUpArrow = 126;

} // namespace MacKeyboardLayout

} // namespace velm

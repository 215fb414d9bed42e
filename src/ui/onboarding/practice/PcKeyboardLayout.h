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

/// The full PC keyboard the onboarding draws: a function row with Esc,
/// F1-F12 and Print Screen, Scroll Lock and Pause; the main block with Ctrl,
/// Super and Alt left of the space bar and Alt or AltGr, Super, Menu and Ctrl
/// right of it; the editing keys and the arrows; the numeric keypad. 104
/// keys, 105 where the layout needs the key left of Z (its Return then spans
/// two rows, and the key beside it moves down next to it). The caps of the
/// character keys are the user's layout's. In its own coordinates (origin
/// top-left, y down, `kSize` points), with the lookups the keyboard view and
/// the onboarding flow use. Callable from any thread while the caps are not
/// being set.
namespace PcKeyboardLayout {

/// The caps of the user's layout by key code; a key without one shows its
/// US cap.
using Legends = QHash<quint16, KeyLegend>;

/// One drawn key and its frame.
struct PlacedKey {
    OnboardingKeyShape key;
    QRectF frame;
};

constexpr qreal kUnit = 74;
constexpr qreal kGap = 7;
constexpr qreal kRowHeight = 68;
/// The function row stands apart from the rest, as on the keyboard.
constexpr qreal kFunctionRowGap = 18;
constexpr qreal kCornerRadius = 8;
/// 22.5 units wide: the main block (15), the editing keys (3) and the keypad
/// (4), a quarter unit apart; six rows high.
constexpr QSizeF kSize{22.5 * kUnit - kGap, 6 * kRowHeight + 5 * kGap + kFunctionRowGap};

/// Width of a key of `units` units.
constexpr qreal keyWidth(qreal units)
{
    return units * kUnit - kGap;
}

/// Every key, top row first, each row left to right.
const QList<PlacedKey>& keys();
/// Draws the caps of `legends` from now on (US caps at first). Main thread,
/// before keyboards are made.
void setLegends(const Legends& legends);
const Legends& legends();
/// The caps of every character key of the drawn keyboard in `layout`, and
/// of the right Alt key (AltGr where it is one).
Legends legendsOf(KeyboardLayout& layout);
/// The key of a code; none for an unknown code.
std::optional<OnboardingKeyShape> keySpec(quint16 keyCode);
/// The key's frame; an unknown code gives the space bar's frame.
QRectF keyFrame(quint16 keyCode);
/// The frame around every code that has a key; (0, 0, 1, 1) when none has.
QRectF unionFrame(const QSet<quint16>& keyCodes);

/// The keys a push-to-talk shortcut may be chosen from on the drawn
/// keyboard: the two Super, two Alt and two Shift keys and Ctrl (a PC
/// keyboard has no fn key to draw).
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
constexpr quint16 kInsert = 114;
constexpr quint16 kHome = 115;
constexpr quint16 kPageUp = 116;
constexpr quint16 kDelete = 117;
constexpr quint16 kEnd = 119;
constexpr quint16 kPageDown = 121;
constexpr quint16 kReturn = 36;
constexpr quint16 kBackslash = 42;
constexpr quint16 kFn = 63;
constexpr quint16 kSpace = 49;
constexpr quint16 kLeftArrow = 123;
constexpr quint16 kRightArrow = 124;
constexpr quint16 kDownArrow = 125;
constexpr quint16 kUpArrow = 126;

} // namespace PcKeyboardLayout

} // namespace velm

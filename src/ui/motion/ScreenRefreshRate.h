#pragma once

class QScreen;
class QWidget;

namespace velm {

/// Frames a second that `screen` shows; 60 when it does not say (or when
/// there is no screen). What per-frame work is paced by, never faster.
double refreshRateOf(const QScreen* screen);

/// The refresh rate of the screen `widget` is on (the primary screen while
/// it has none).
double refreshRateOf(const QWidget& widget);

} // namespace velm

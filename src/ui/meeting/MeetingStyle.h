#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>

class QPalette;

namespace velm {

/// A colour with its light and dark values; resolved when it is drawn.
struct MeetingColorPair {
    QColor light;
    QColor dark;
    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    QColor resolved(const QPalette& palette) const { return resolved(colorSchemeOf(palette)); }
};

/// The colours, fonts and motions every meeting view shares, so the window,
/// its toolbar, the notes, the transcript and the playback pill look and
/// move alike. Tokens are built once, on first use. Main thread only.
class MeetingStyle {
public:
    enum class Color {
        windowTint,
        surface,
        separator,
        toolbarDivider,
        hoverFill,
        hoverFillStrong,
        ink, ///< Also the pill's strong text.
        primaryText,
        secondaryText,
        tertiaryText, ///< Also the pill's faint text.
        mediumInk,
        liveAccent,
        pillTint,
        pillWash,
        waveformPlayed,
        waveformUnplayed,
        notesInk,
        dimmedText,
        completedTaskInk,
    };
    enum class Font { transcript, speaker, timestamp, emptyState };

    /// A timed motion: a cubic curve over a duration.
    struct Curve {
        QEasingCurve curve;
        int durationMs = 0;
    };
    /// A spring motion as the views describe it.
    struct Spring {
        double response = 0;
        double dampingFraction = 0;
    };

    static const MeetingColorPair& color(Color token);
    static QColor color(Color token, ColorScheme scheme) { return color(token).resolved(scheme); }
    static QFont font(Font token);

    static Spring revealSpring() { return {0.3, 0.8}; }
    static Spring expandSpring() { return {0.42, 0.86}; }
    /// The speakers panel closing.
    static Curve collapseCurve();
    static Curve hoverAnimation();
    static Curve pressAnimation();
    static Curve presentCurve();
    static Curve dismissCurve();
    /// The view model's state changes: the reveal ease-out.
    static Curve stateChange(int durationMs);
};

} // namespace velm

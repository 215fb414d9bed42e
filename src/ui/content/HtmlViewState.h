#pragma once

#include <QString>

namespace velm {

/// What an HTML view shows.
struct HtmlViewState {
    QString body;           ///< the HTML fragment (normally from HTMLConverter)
    double audioLevel = 0;  ///< 0…1, drives the waveform cursor (clamped)
    bool shimmer = false;   ///< the text pulses (a result being finalised)
    bool finalized = false; ///< cursors hidden, scrolled to the top
    double topPadding = 0;  ///< an empty spacer before the content, whole pixels
    bool autoScrollToBottom = false;

    bool operator==(const HtmlViewState&) const = default;
};

/// The view's fixed options, chosen when it is made.
struct HtmlViewOptions {
    double bodyPaddingHorizontal = 0; ///< used only with `topScrollFade`
    double bodyPaddingVertical = 0;   ///< used only with `topScrollFade`
    bool trimOuterBlockMargins = false;
    bool topScrollFade = false;
    /// Off only to show code unhighlighted (the page works the same).
    bool highlighter = true;

    bool operator==(const HtmlViewOptions&) const = default;
};

} // namespace velm

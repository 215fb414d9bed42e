#pragma once

#include <QString>

#include <array>

class QRandomGenerator;

namespace velm {

/// The body handed to the page: an empty spacer of `topPadding` whole pixels
/// (none at 0 or less, or not finite), then `body` with its bare web
/// addresses linked.
QString composeHtmlBody(const QString& body, double topPadding);

/// Turns bare http and https addresses in HTML text into links, except
/// inside links, code and pre elements. The address runs up to white space,
/// an angle bracket, a quote or ")", so a trailing full stop stays in it.
/// Linear in the size of the text.
QString linkBareAddresses(const QString& html);

/// The three heights of the waveform cursor's bars, in pixels.
struct CursorBars {
    std::array<double, 3> heights{3, 3, 3};
    /// Above 0.05 the bars follow the level; otherwise they idle.
    bool active = false;
};

/// Bar heights for a microphone level; the level is clamped to 0…1 and a
/// level that is not a number counts as 0. The random factors come from `random`.
CursorBars cursorBars(double audioLevel, QRandomGenerator& random);

/// A pixel value as the shortest decimal that reads back the same, always
/// with a fractional part ("3.0px").
QString pixelText(double value);

/// The values one update of the HTML view writes into its page.
struct HtmlUpdate {
    bool shimmer = false;
    bool finalized = false;
    bool autoScrollToBottom = false;
    bool topScrollFade = false;
    CursorBars bars;
};

/// The expression that measures the content's height in the page.
QString contentHeightExpression(bool topScrollFade);

/// Replaces the content with `composedBody`, applies the state, highlights
/// again, adds copy buttons and scrolls; its value is [replaced, height].
QString fullUpdateScript(const HtmlUpdate& update, const QString& composedBody);

/// Applies only the shimmer, finalised and cursor state; its value is the height.
QString lightUpdateScript(const HtmlUpdate& update);

} // namespace velm

/*
 * Supplies the meeting window's colours, fonts and animation curves by token. Colours come from
 * one fixed table of light and dark pairs, while fonts and curves are built anew on each call. It
 * holds no state that changes.
 */
#include "ui/meeting/MeetingStyle.h"

#include "ui/kit/KitColors.h"
#include "ui/kit/TimingCurves.h"

#include <QApplication>

#include <array>

namespace velm {

namespace {

// Channels run from 0 to 255, opacity from 0 to 1.
QColor styleRgbAt(int r, int g, int b, qreal opacity)
{
    QColor colour(r, g, b);
    colour.setAlphaF(float(opacity));
    return colour;
}

/// Every colour token, in the order of `MeetingStyle::Color`: light, dark.
const std::array<MeetingColorPair, 19>& colorTable()
{
    // Built on the first call and then kept, so references into it stay valid. Position alone ties
    // a row to its token: a row put in the middle shifts all later colours, and a missing one
    // still compiles, leaving a default pair at the end.
    static const std::array<MeetingColorPair, 19> table{{
        {whiteAt(0.5), blackAt(0.3)},                                   // windowTint
        {whiteAt(1), QColor(21, 22, 23)},                               // surface
        {blackAt(0.1), whiteAt(0.12)},                                  // separator
        {blackAt(0.08), whiteAt(0.1)},                                  // toolbarDivider
        {blackAt(0.06), whiteAt(0.1)},                                  // hoverFill
        {blackAt(0.09), whiteAt(0.12)},                                 // hoverFillStrong
        {blackAt(1), whiteAt(1)},                                       // ink
        {styleRgbAt(60, 60, 67, 0.85), styleRgbAt(235, 235, 245, 0.8)}, // primaryText
        {styleRgbAt(60, 60, 67, 0.85),
         styleRgbAt(235, 235, 245, 0.7)}, // secondaryText: 4.5:1 on the surface and the pill
        {styleRgbAt(60, 60, 67, 0.85), styleRgbAt(235, 235, 245, 0.7)},     // tertiaryText: read too, so 4.5:1
        {blackAt(0.6), whiteAt(0.6)},                                       // mediumInk
        {QColor(4, 150, 214), QColor(15, 183, 250)},                        // liveAccent
        {styleRgbAt(118, 118, 128, 0.18), styleRgbAt(118, 118, 128, 0.18)}, // pillTint
        {whiteAt(0.45), blackAt(0.4)},                                      // pillWash
        {blackAt(0.85), whiteAt(0.9)},                                      // waveformPlayed
        {blackAt(0.22), whiteAt(0.26)},                                     // waveformUnplayed
        {blackAt(0.9), whiteAt(0.9)},                                       // notesInk
        {styleRgbAt(60, 60, 67, 0.85), styleRgbAt(235, 235, 245, 0.7)},     // dimmedText: still read, 4.5:1
        {blackAt(0.6), whiteAt(0.6)}, // completedTaskInk: struck through, still 4.5:1
    }};
    return table;
}

} // namespace

const MeetingColorPair& MeetingStyle::color(Color token)
{
    // The index is not checked, so a new token needs its row and a larger array size.
    return colorTable()[std::size_t(token)];
}

QFont MeetingStyle::font(Font token)
{
    // Starts from the application's font, so the family follows it and a later change shows in the
    // next call. Only size and weight are set here; the pixel size replaces any point size.
    QFont font = QApplication::font();
    switch (token) {
    case Font::transcript:
        font.setPixelSize(13);
        font.setWeight(QFont::Normal);
        break;
    case Font::speaker:
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        break;
    case Font::timestamp:
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        break;
    case Font::emptyState:
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        break;
    }
    return font;
}

MeetingStyle::Curve MeetingStyle::collapseCurve()
{
    // The second value is the duration in milliseconds. This curve covers most of its way early
    // and then settles.
    return {TimingCurves::cubic(0.165, 0.84, 0.44, 1), 200};
}
MeetingStyle::Curve MeetingStyle::hoverAnimation()
{
    // The control points mirror each other (0.42 + 0.58 = 1), so the motion speeds up and slows
    // down evenly and is half done at 80 of 160 ms.
    return {TimingCurves::cubic(0.42, 0, 0.58, 1), 160};
}
MeetingStyle::Curve MeetingStyle::pressAnimation()
{
    return {TimingCurves::easeOut(), 130};
}
MeetingStyle::Curve MeetingStyle::presentCurve()
{
    // Appearing takes longer than dismissing, 260 ms against 180 ms, with a quick start and a
    // long, soft end.
    return {TimingCurves::cubic(0.32, 0.72, 0, 1), 260};
}
MeetingStyle::Curve MeetingStyle::dismissCurve()
{
    return {TimingCurves::cubic(0.4, 0, 0.6, 1), 180};
}
MeetingStyle::Curve MeetingStyle::stateChange(int durationMs)
{
    // The curve is fixed; the caller picks the length, which is passed on unchecked.
    return {TimingCurves::revealEaseOut(), durationMs};
}

} // namespace velm

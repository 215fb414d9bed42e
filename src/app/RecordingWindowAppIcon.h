#pragma once

#include "platform/FrontmostApplication.h"

#include <QIcon>

namespace velm {

/// The picture of the application a dictation's text goes to, for the
/// recording window's mode glyph: the icon the focused window publishes for
/// itself, else the icon its desktop entry names (a theme icon or an image
/// file). Null when neither gives one; the mode's own symbol stands in then.
namespace RecordingWindowAppIcon {

/// The side, in pixels, of the icon picked among a window's sizes.
inline constexpr int kPreferredSide = 48;

QIcon fromWindowPixels(const WindowIconPixels& pixels);
QIcon fromDesktopEntry(const QString& desktopFilePath);
QIcon ofFrontmostApplication(FrontmostApplicationSource& frontmost);

} // namespace RecordingWindowAppIcon

} // namespace velm

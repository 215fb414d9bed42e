#pragma once

class QPalette;

namespace velm {

/// Light or dark appearance, as the palette a widget inherits shows it.
enum class ColorScheme { light, dark };

/// Dark when the window colour of `palette` is darker than middle grey.
ColorScheme colorSchemeOf(const QPalette& palette);

} // namespace velm

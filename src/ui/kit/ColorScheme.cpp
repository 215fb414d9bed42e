/*
 * Derives the scheme from window colour lightness; exactly 0.5 counts as light.
 */
#include "ui/kit/ColorScheme.h"

#include <QPalette>

namespace velm {

ColorScheme colorSchemeOf(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

} // namespace velm

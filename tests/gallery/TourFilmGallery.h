#pragma once

#include "ui/kit/ColorScheme.h"

#include <QString>

#include <functional>

class QWidget;

namespace velm::gallery {

using TourFilmShootFunction = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The meetings tour's calendar film at set times, its drawn calendar in
/// three locales, and the calendar card in its fill-in states.
void shootTourFilm(const TourFilmShootFunction& shoot, ColorScheme scheme);

} // namespace velm::gallery

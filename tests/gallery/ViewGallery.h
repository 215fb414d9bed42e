#pragma once

#include "ui/kit/ColorScheme.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPalette;
class QWidget;

namespace velm::gallery {

/// One rendered state of one component.
struct Shot {
    QString component; ///< "toggle", "segmented-picker", ...
    QString state;     ///< "rest", "hover", "pressed", "disabled", "checked", ...
    ColorScheme scheme;
    QImage image;                 ///< rendered at `scale` pixels per point
    double paintMilliseconds = 0; ///< one paint of the component at that scale

    QString fileName() const;
};

/// Renders every kit component in each of its states in the given
/// appearance. Later views add their own entries to `galleryEntries()`.
QList<Shot> renderGallery(ColorScheme scheme, qreal scale = 2);

/// Renders one widget as one shot of the gallery.
using Shooter = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The gallery's palette for an appearance.
QPalette paletteFor(ColorScheme scheme);

/// The text inputs and the content views; the HTML view only under a real
/// X server. Called by `renderGallery`.
void renderContentViews(ColorScheme scheme, const Shooter& shoot);

/// The onboarding kit. Called by `renderGallery`.
void renderOnboardingViews(ColorScheme scheme, const Shooter& shoot);

/// Writes the shots as PNG files into `folder`; false on a write failure.
bool writeShots(const QList<Shot>& shots, const QString& folder);

} // namespace velm::gallery

#pragma once

#include "ui/kit/ColorScheme.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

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
    double paintMilliseconds = 0; ///< one paint of the component at that scale; 0 untimed
    /// The labels drawn in it whose text does not fit their rectangle (or the
    /// part of it their parents show), or that end elided, as "text (why)".
    QStringList clippedLabels;
    /// Named rectangles of the shot in points, for the checks: what the
    /// shot widget's "galleryRegions" property (a map of names to QRectF)
    /// holds when it is shot.
    QHash<QString, QRectF> regions;

    QString fileName() const;
};

/// Whether each shot's paint is timed (the best of several paints, for the
/// paint benchmark) or the shot is painted once (its picture is the same).
enum class PaintTiming { timed, untimed };

/// Renders every kit component in each of its states in the given
/// appearance. Later views add their own entries to `galleryEntries()`.
QList<Shot> renderGallery(ColorScheme scheme, qreal scale = 2, PaintTiming timing = PaintTiming::timed);

/// Renders one widget as one shot of the gallery.
using Shooter = std::function<void(const QString& component, const QString& state, QWidget& widget)>;

/// The gallery's palette for an appearance.
QPalette paletteFor(ColorScheme scheme);

/// The text inputs and the content views; the HTML view only under a real
/// X server. Called by `renderGallery`.
void renderContentViews(ColorScheme scheme, const Shooter& shoot);

/// The onboarding kit. Called by `renderGallery`.
void renderOnboardingViews(ColorScheme scheme, const Shooter& shoot);

/// The labels of `root` (itself included) that show less than their text:
/// wider or taller than what their rectangle, clipped by the parents up to
/// `root` (a scrolling viewport, or a widget with the property
/// "croppedByDesign", ends the walk) leaves them, or elided ("…"), unless
/// marked with the property "elidesByDesign" or drawn in no ink.
QStringList clippedLabels(QWidget& root);

/// Writes the shots as PNG files into `folder`; false on a write failure.
bool writeShots(const QList<Shot>& shots, const QString& folder);

} // namespace velm::gallery

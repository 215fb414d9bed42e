#pragma once

#include <QFont>
#include <QString>

namespace velmomarkdown {

/// Fonts at point sizes, where one point is one logical pixel of the view.
/// Needs a QGuiApplication. Main thread only.
namespace EditorFonts {
/// The desktop's UI font at `points`.
QFont systemFont(double points);
/// The desktop's fixed-width font at `points`, regular weight.
QFont monospacedFont(double points);
/// The family `name` at `points`; the UI font of that size when no
/// installed font has that name (asked of QFontInfo, not of the request).
QFont named(const QString& name, double points);
/// Whether an installed font has the family `name`.
bool isInstalled(const QString& name);
/// `font` resized to `points`.
QFont resized(QFont font, double points);
/// The size `font` was given in points (logical pixels).
double points(const QFont& font);
/// ascent + descent + leading, not rounded.
double lineHeight(const QFont& font);
/// The width of `text` set in `font`.
double width(const QFont& font, const QString& text);
/// `font` with bold and/or italic added to what it already has.
QFont addingTraits(QFont font, bool bold, bool italic);
} // namespace EditorFonts

} // namespace velmomarkdown

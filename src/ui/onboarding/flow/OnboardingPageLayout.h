#pragma once

#include <QString>

class QFont;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace velm {

/// Shared pieces of the onboarding pages' layout.
namespace OnboardingPageLayout {

/// The page's column: 28 points all round plus `extraTop` at the top.
QVBoxLayout* column(QWidget* page, int extraTop = 30);
/// A centred heading at 15 points, medium, wrapping within `maxWidth`.
QLabel* heading(const QString& text, int maxWidth, QWidget* parent);
/// A centred secondary line of `points` size.
QLabel* note(const QString& text, qreal points, QWidget* parent);
/// A note where the backdrop's glow reaches: in the kit's readable secondary
/// ink, whose opacity keeps 4.5:1 on every frame the glow draws under it.
QLabel* noteOverGlow(const QString& text, qreal points, QWidget* parent);
/// Puts the keyboard on a page that has just come: its first Tab stop,
/// else, while none is ready, its first text, which a screen reader reads.
void focusStart(QWidget* page);

} // namespace OnboardingPageLayout

} // namespace velm

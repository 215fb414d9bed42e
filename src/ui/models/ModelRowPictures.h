#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace velm {

/// The small pictures every library row draws alike (its gauges, its type
/// cell, its action icon at rest), each drawn once per look and kept: a
/// table repaints its visible rows on every keystroke and scroll step, and
/// antialiased shapes cost far more to fill than a kept picture to copy.
/// Main thread only.
namespace ModelRowPictures {

/// Draws the picture kept under `key` over `target`, drawing it first when
/// missing: `paint` draws it in a box of `target`'s size at the origin.
/// Pictures are made and kept at the pixel ratio of the painter's target,
/// so a row rendered into a 2x image gets 2x pictures. On whole points, at
/// whole ratios, a picture's pixels meet the target's one for one.
void draw(QPainter& painter, const QRect& target, const QString& key, const std::function<void(QPainter&)>& paint);

/// How many pictures are kept (tests).
int keptCount();
/// Drops the kept pictures (tests and benchmarks).
void clear();

} // namespace ModelRowPictures

} // namespace velm

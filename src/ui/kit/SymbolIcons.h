#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace velm {

/// The symbols the views name, drawn from the Tabler icon set (MIT; only the
/// used icons are in the resources, with the set's licence) through one table
/// from the views' symbol names. Symbols are tinted at draw time.
namespace SymbolIcons {

/// The resource path of a symbol, empty when the table has no entry for it.
QString resourcePath(const QString& symbolName);
/// Every symbol name the table knows.
QStringList knownSymbols();
/// The symbol filling a `pointSize` square at `scale` pixels per point, in
/// `color`; null when the symbol is unknown.
QImage image(const QString& symbolName, qreal pointSize, const QColor& color, qreal scale = 1);
/// Draws the symbol into `rect` in `color` at the painter's resolution.
void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);

} // namespace SymbolIcons

} // namespace velm

#pragma once

#include "catalog/Model.h"
#include "ui/dialogs/WarningConfig.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace velm {

/// Finds a catalogue model by identifier; none when the catalogue has none.
using ModelLookup = std::function<std::optional<Model>(const QString& id)>;

/// Draws the icon row of a warning card: a symbol (two tinted layers for
/// palette symbols), an agent logo, or a fan of model logos. Main thread only.
namespace WarningIconPainter {

constexpr qreal kIconSize = 64;
constexpr qreal kSymbolSize = 44;
constexpr qreal kFanLogoSize = 44;
constexpr qreal kFanOverlap = 10;

/// One logo of a fan: which identifier, where, and its turn in degrees.
struct LogoPlacement {
    int index = 0;
    QRectF rect;
    qreal angle = 0;
};

/// The fan of `count` logos in `row`, in drawing order (the first logo is
/// drawn last, so it lies on top).
QList<LogoPlacement> logoFan(int count, const QRectF& row, ContentAlignment alignment);

/// The lookup of the built-in catalogue.
ModelLookup builtInModelLookup();

void paint(QPainter& painter, const QRectF& row, const IconSpec& icon, ContentAlignment alignment, ColorScheme scheme,
           const ModelLookup& lookup);

/// An agent's logo tile (the lettered tile until agents have artwork).
void paintAgentLogo(QPainter& painter, const QRectF& rect, const QString& agent, ColorScheme scheme);

} // namespace WarningIconPainter

} // namespace velm

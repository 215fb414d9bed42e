#pragma once

#include "ui/kit/ColorScheme.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QPainter;
class QWidget;

namespace velm {

/// What a row's painter needs to know about its row.
struct PickerRowState {
    bool hovering = false; ///< under the pointer, the drag or the keyboard focus (also when disabled)
    bool selected = false;
    bool disabled = false;
    ColorScheme scheme = ColorScheme::light;
    QColor textColor; ///< the row style's foreground for this state
};

/// Paints one option's content into a row's content rectangle (inside the
/// row's 6-point padding). Options are QVariants: pickers are type-erased
/// because moc cannot handle templates; see `pickerOptions` for typed lists.
using PickerRowPainter =
    std::function<void(QPainter& painter, const QRectF& content, const QVariant& option, const PickerRowState& state)>;

/// The tooltip of a row: title and subtitle.
struct PickerRowTooltip {
    QString title;
    QString subtitle;
};

/// The rows of a generic picker's panel: the options and how they look and behave.
struct PickerRowConfiguration {
    QVariantList options;
    /// The text the search matches; absent: the search filters nothing.
    std::function<QString(const QVariant&)> searchText;
    /// Options for which it yields true are shown but cannot be chosen.
    std::function<bool(const QVariant&)> isOptionDisabled;
    std::function<std::optional<PickerRowTooltip>(const QVariant&)> rowTooltip;
    std::optional<int> rowTooltipLines;
    std::function<std::optional<QString>(const QVariant&)> rowTooltipNote;
    /// A content of its own for a row's tooltip, in place of the title and subtitle card.
    std::function<QWidget*(const QVariant&)> rowTooltipContent;
    PickerRowPainter row;
    /// What assistive technologies call a row (absent: the search text, else the option as text).
    std::function<QString(const QVariant&)> accessibleText;
    QString rowText(const QVariant& option) const
    {
        if (accessibleText)
            return accessibleText(option);
        return searchText ? searchText(option) : option.toString();
    }
    /// Height of a row's content; the row adds 6 points of padding on each side and 1.5 above and below.
    qreal rowContentHeight = 16;

    bool disabled(const QVariant& option) const { return isOptionDisabled && isOptionDisabled(option); }
    qreal rowHeight() const { return rowContentHeight + 12 + 3; }
};

/// A row painter that draws `text(option)` in the system font of 13 points.
PickerRowPainter textRowPainter(std::function<QString(const QVariant&)> text);

/// A typed option list as the pickers' QVariant list.
template <typename T> QVariantList pickerOptions(const QList<T>& options)
{
    QVariantList list;
    list.reserve(options.size());
    for (const T& option : options)
        list.append(QVariant::fromValue(option));
    return list;
}

/// A typed function of an option as one of a QVariant.
template <typename T, typename F> auto pickerFunction(F function)
{
    return [function = std::move(function)](const QVariant& option) { return function(option.value<T>()); };
}

} // namespace velm

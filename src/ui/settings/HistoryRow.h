#pragma once

#include "history/Recording.h"

#include <functional>
#include <optional>

class QWidget;

namespace velm {

/// The history row as lists outside the History page show it (the home
/// page's recent recordings). The history views build on this library, so
/// they hand their row in through a factory: one row type everywhere. Main
/// thread only.
class HistoryRow {
public:
    /// The room the row leaves after its card, at its trailing edge: what
    /// lines up with the row's card ends this far in too.
    static constexpr int kTrailingInset = 8;

    /// What the row's clicks ask of the list that shows it.
    struct Actions {
        std::function<void()> tapContent;       ///< a click on the open row
        std::function<void()> tapCollapsed;     ///< a click on the closed row
        std::function<void()> enterMultiSelect; ///< the menu's multiple selection
    };
    /// Makes the row of `recording` as a child of `parent`.
    using Factory = std::function<HistoryRow*(const Recording& recording, Actions actions, QWidget* parent)>;

    virtual ~HistoryRow() = default;
    virtual QWidget* rowWidget() = 0;
    virtual const Recording& recording() const = 0;
    /// The row opened (with the store's fully loaded copy of the recording) or closed.
    virtual void setSelected(bool selected, std::optional<Recording> selectedRecording, bool animated) = 0;
    virtual bool isSelected() const = 0;
    /// Some row of the list is open.
    virtual void setAnySelected(bool anySelected) = 0;
};

} // namespace velm

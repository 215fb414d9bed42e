#pragma once

#include "ui/activation/ActivationApp.h"
#include "ui/activation/ActivationCategory.h"
#include "ui/activation/ActivationItem.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QVBoxLayout;

namespace velm {

class FaviconFetcher;
class InstalledAppIconIndex;
struct ActivationArrowKeyHandler;

/// The list under the activation search field: categories, applications or
/// one "Add website" row, chosen with the mouse or with Up, Down and Return
/// in the field. It shows one snapshot of its inputs; the component builds
/// a new panel when they change. Main thread only.
class ActivationResultsPanel : public WidgetBase {
    Q_OBJECT
public:
    struct Inputs {
        ActivationSearchState searchState = ActivationSearchState::idle;
        QList<ActivationApp> apps;
        ActivationCatalogue catalogue;
        QList<ActivationCategory> filteredCategories;
        /// At most 8.
        QList<ActivationApp> filteredApps;
        QList<ActivationApp> topApps;
        QString searchText;
    };

    static constexpr int kMaxHeight = 300;

    ActivationResultsPanel(Inputs inputs, ActivationArrowKeyHandler& handler, InstalledAppIconIndex& icons,
                           FaviconFetcher* favicons, int width, QWidget* parent = nullptr);

    /// The keyboard rows, in display order.
    QList<ActivationPanelRow> rows() const;
    std::optional<ActivationPanelRow> focusedRow() const { return m_focused; }
    std::optional<ActivationPanelRow> hoveredRow() const { return m_hovered; }
    bool isHighlighted(const ActivationPanelRow& row) const { return m_focused == row || m_hovered == row; }
    /// The row's button, or null.
    QAbstractButton* rowButton(const ActivationPanelRow& row) const;
    /// Whether the no-matches line is shown.
    bool showsNoMatches() const { return m_noMatches != nullptr; }
    QString noMatchesText() const;

    /// Focuses the first row and installs the keyboard actions.
    void installKeyHandlers();
    void moveFocus(int step);
    void confirmSelection();
    void setHovered(const ActivationPanelRow& row, bool entered);

signals:
    void appSelected(const QString& name);
    void categorySelected(const QString& id);
    void websiteSelected(const QString& domain);

private:
    void addHeader(QVBoxLayout* column, const QString& title);
    void addRow(QVBoxLayout* column, const ActivationPanelRow& row);
    void select(const ActivationPanelRow& row);
    void refreshHighlights();

    Inputs m_inputs;
    ActivationArrowKeyHandler& m_handler;
    InstalledAppIconIndex& m_icons;
    FaviconFetcher* m_favicons;
    QList<std::pair<ActivationPanelRow, QAbstractButton*>> m_buttons;
    QWidget* m_noMatches = nullptr;
    std::optional<ActivationPanelRow> m_focused;
    std::optional<ActivationPanelRow> m_hovered;
};

} // namespace velm

#pragma once

#include "ui/models/GlassPanelSurface.h"
#include "ui/models/ModelLibraryFilters.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QScrollArea;

namespace velm {

/// The quick-filter panel: a Providers row that opens the provider panel,
/// a divider, and one toggle per quick filter (at most three active; some
/// exclude others). The library owns the filters: the panel shows them and
/// reports each change.
class QuickFilterPanelContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kRowHeight = 28;
    static constexpr int kSpacing = 3;
    static constexpr int kInset = 6;

    QuickFilterPanelContent(QSet<ModelQuickFilter> active, std::optional<QString> providerLabel,
                            std::function<void(QRectF)> onOpenProviders, QWidget* parent = nullptr);

    QSet<ModelQuickFilter> activeFilters() const { return m_active; }
    void setActiveFilters(const QSet<ModelQuickFilter>& active);
    void setProviderLabel(std::optional<QString> label);

    QRect providersRowRect() const;
    QRect filterRowRect(ModelQuickFilter filter) const;
    std::optional<ModelQuickFilter> hoveredFilter() const { return m_hoveredFilter; }
    bool isProvidersHovered() const { return m_providersHovered; }

    /// The click on a row, as the pointer sends it.
    void clickFilter(ModelQuickFilter filter);
    void clickProviders();

    QSize sizeHint() const override;

signals:
    void activeFiltersChanged(const QSet<velm::ModelQuickFilter>& active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hoverAt(QPoint position);

    QSet<ModelQuickFilter> m_active;
    std::optional<QString> m_providerLabel;
    std::function<void(QRectF)> m_onOpenProviders;
    std::optional<ModelQuickFilter> m_hoveredFilter;
    bool m_providersHovered = false;
    ScreenRectProbe m_providersRowProbe;
};

/// The provider panel: one row per provider choice with its logo, a check
/// on the selected one; a click selects it (the selected one goes back to
/// all providers) and then calls `onSelect`. A list taller than the panel
/// scrolls and fades out at the bottom.
class ProviderFilterPanelContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 210;
    static constexpr int kRowHeight = 31;

    ProviderFilterPanelContent(ModelProviderFilter selection, QList<ModelProviderFilter> options,
                               std::function<void()> onSelect, QWidget* parent = nullptr);

    const ModelProviderFilter& selection() const { return m_selection; }
    const QList<ModelProviderFilter>& options() const { return m_options; }
    std::optional<ModelProviderFilter> hovered() const { return m_hovered; }
    bool fades() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    /// The row of an option in the list's coordinates.
    QRect optionRect(qsizetype index) const;
    void clickOption(qsizetype index);
    void setHovered(std::optional<ModelProviderFilter> hovered);

    QSize sizeHint() const override;

signals:
    void selectionChanged(const velm::ModelProviderFilter& selection);

private:
    class List;

    ModelProviderFilter m_selection;
    QList<ModelProviderFilter> m_options;
    std::function<void()> m_onSelect;
    std::optional<ModelProviderFilter> m_hovered;
    QScrollArea* m_scroll;
    List* m_list;
};

} // namespace velm

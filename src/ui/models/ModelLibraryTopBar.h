#pragma once

#include "catalog/IntelligenceProvider.h"
#include "ui/models/ModelLibraryFilters.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ExpandingSearchField;
class GlassIconButton;

/// A capsule naming one active filter (with the provider's logo for the
/// provider filter) and a small button that removes it.
class ModelFilterChip : public WidgetBase {
    Q_OBJECT
public:
    ModelFilterChip(const QString& text, std::optional<IntelligenceProvider> provider, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QRect removeButtonRect() const;
    QSize sizeHint() const override;
    /// A crowded bar narrows chips down to this and elides their text: the
    /// provider's logo, or an ellipsis, and the remove button.
    QSize minimumSizeHint() const override;

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    std::optional<IntelligenceProvider> m_provider;
};

/// The library's controls on the top bar: the chips of the active filters,
/// the search field, the Filters button (tinted while any filter is on) and
/// the Bring-your-own-key button. The page owns the state; the bar shows it
/// and sends intents. When the bar gets less room than it asks for, the open
/// search field narrows first and then the chips, so nothing overlaps.
class ModelLibraryTopBar : public WidgetBase {
    Q_OBJECT
public:
    explicit ModelLibraryTopBar(QWidget* parent = nullptr);

    /// Shows the chips and the Filters tint for these filters.
    void showFilters(const ModelProviderFilter& provider, const QList<ModelQuickFilter>& quickFilters);
    void setBringYourOwnKeyShown(bool shown);
    void setSearchEnabled(bool enabled);

    ExpandingSearchField* searchField() const { return m_search; }
    GlassIconButton* filtersButton() const { return m_filters; }
    GlassIconButton* bringYourOwnKeyButton() const { return m_bringYourOwnKey; }
    QList<ModelFilterChip*> chips() const { return m_chips; }
    bool isFiltersTinted() const { return m_tinted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int kMinimumSearchWidth = 120;

signals:
    void searchTextChanged(const QString& text);
    void filtersClicked();
    void bringYourOwnKeyClicked();
    void providerFilterRemoved();
    void quickFilterRemoved(velm::ModelQuickFilter filter);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Places the controls from the right edge in the bar's present width.
    void arrange();
    int buttonsWidth() const;
    int chipsWidth(bool minimal) const;

    QList<ModelFilterChip*> m_chips;
    ExpandingSearchField* m_search;
    GlassIconButton* m_filters;
    GlassIconButton* m_bringYourOwnKey;
    bool m_tinted = false;
};

} // namespace velm

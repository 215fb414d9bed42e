/*
 * Edits a mode's app and website lists through a search field, a floating results panel and
 * removable chips. An edit changes m_apps or m_sites, emits the matching signal, then goes through
 * syncInsertionOrder(), which merges both lists into one chip order and rebuilds the chips. Focus
 * reports from the field drive m_searchFocused, which decides whether a panel may be open. The
 * panel holds a snapshot of the search, so openPanel() replaces it whenever the text or the row's
 * geometry changes. Key actions travel through m_handler, shared by the field and the current
 * panel.
 */
#include "ui/activation/AppActivationComponent.h"

#include "ui/activation/ActivationAppSource.h"
#include "ui/activation/ActivationChipView.h"
#include "ui/activation/ActivationResultsPanel.h"
#include "ui/activation/SecondaryLabel.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PanelStyle.h"
#include "ui/panel/Panel.h"

#include <QCollator>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// ResultsPlate leaves twice this, 20 points, free on each side for the shadow. openPanel() takes
// the same 20 points back when it places the window, so both must use this constant.
constexpr int kPanelShadowRadius = 10;
constexpr int kPanelCornerRadius = 8;

/// The search row: a rounded plate whose outline turns into the accent
/// colour while the field has the focus.
class SearchRowPlate final : public WidgetBase {
public:
    SearchRowPlate(const AppActivationComponent& owner, QWidget* parent) : WidgetBase(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(palette());
        const bool focused = m_owner.isSearchFocused();
        const qreal line = focused ? 2 : 1;
        // A pen is centred on its path, so the path is inset by half the line: 1 point for the
        // focused 2-point outline, 0.5 for the plain one. Without it the outer half would be
        // clipped at the widget's edge.
        const QRectF plate = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        const QPainterPath shape = continuousRoundedRect(plate, 8);
        painter.fillPath(shape, forScheme(scheme, blackAt(0.04), blackAt(0.12)));
        painter.setPen(QPen(
            focused ? palette().color(QPalette::Highlight) : forScheme(scheme, blackAt(0.08), whiteAt(0.08)), line));
        painter.drawPath(shape);
    }
    // Presses on the padding around the field land here. Giving the field the focus makes it
    // report the gain, which opens the panel.
    void mousePressEvent(QMouseEvent*) override { m_owner.searchField()->setFocus(Qt::MouseFocusReason); }

private:
    const AppActivationComponent& m_owner;
};

/// The panel's visible plate with its soft shadow around the results.
class ResultsPlate final : public WidgetBase {
public:
    // Adding `results` to the layout makes it a child of the plate, so it is destroyed with the
    // plate.
    ResultsPlate(ActivationResultsPanel* results)
    {
        auto* layout = new QVBoxLayout(this);
        const int margin = 2 * kPanelShadowRadius;
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(results);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal margin = 2 * kPanelShadowRadius;
        const QRectF plate = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        PanelShadow{kPanelShadowRadius}.paint(painter, plate, kPanelCornerRadius);
        const PanelStyle style{kPanelCornerRadius};
        style.paintOutlineShadow(painter, plate);
        style.paintBackground(painter, plate, colorSchemeOf(palette()));
        style.paintRim(painter, plate);
    }
};

// Plain substring search that ignores case and applies no locale rules: "ode" finds "Xcode".
bool containsLocalised(const QString& text, const QString& search)
{
    return text.contains(search, Qt::CaseInsensitive);
}

} // namespace

// Emits no edit signals for the lists it is given. The source and the icon index are held by
// reference and must outlive the component. syncInsertionOrder() comes last because it ends in
// rebuildChips(), which uses the explanation, the flow layout, the chip box and the button made
// above it.
AppActivationComponent::AppActivationComponent(Dependencies dependencies, QStringList activationApps,
                                               QStringList activationSites, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_apps(std::move(activationApps)), m_sites(std::move(activationSites))
{
    setObjectName(QStringLiteral("AppActivationComponent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_explanation = new SecondaryLabel(QString(), 13, 0.6, this);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);

    m_row = new SearchRowPlate(*this, this);
    m_row->setObjectName(QStringLiteral("ActivationSearchRow"));
    auto* rowLine = new QHBoxLayout(m_row);
    rowLine->setContentsMargins(10, 10, 10, 10);
    m_field = new ActivationSearchField(m_handler, m_row);
    rowLine->addWidget(m_field);
    column->addWidget(m_row);

    m_chipBox = new QWidget(this);
    auto* chipColumn = new QVBoxLayout(m_chipBox);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    chipColumn->setSpacing(12);
    auto* flowHost = new QWidget(m_chipBox);
    m_flow = new FlowLayout(8, 8, flowHost);
    chipColumn->addWidget(flowHost);
    m_clearAll = new QPushButton(tr("Clear all"), m_chipBox);
    m_clearAll->setFlat(true);
    KitFocusRing::attach(m_clearAll, 4);
    m_clearAll->setForegroundRole(QPalette::PlaceholderText);
    m_clearAll->setAccessibleName(tr("Clear all"));
    QFont small = m_clearAll->font();
    small.setPixelSize(12);
    m_clearAll->setFont(small);
    chipColumn->addWidget(m_clearAll);
    column->addWidget(m_chipBox);
    column->addStretch(1);

    connect(m_clearAll, &QPushButton::clicked, this, &AppActivationComponent::clearAll);
    connect(m_field, &QLineEdit::textChanged, this, &AppActivationComponent::searchTextChanged);
    connect(m_field, &ActivationSearchField::submitted, this, &AppActivationComponent::submitSearch);
    connect(m_field, &ActivationSearchField::blurred, this, &AppActivationComponent::closePanel);
    connect(m_field, &ActivationSearchField::focusChanged, this, &AppActivationComponent::setSearchFocused);
    // The field sends this after every gain of focus too, when setSearchFocused() has usually
    // opened the panel already; the visibility check avoids building it twice. It also reopens a
    // panel after a focus change that the field did not report as a loss, such as a popup.
    connect(m_field, &ActivationSearchField::clickedWhileFocused, this, [this] {
        if (!m_panel || !m_panel->isVisible())
            openPanel();
    });
    // Chips take their display names from the source's app list, so they are rebuilt along with
    // the top apps.
    connect(&m_deps.source, &ActivationAppSource::appsChanged, this, [this] {
        mapTopApps();
        rebuildChips();
    });
    connect(&m_deps.source, &ActivationAppSource::topAppNamesChanged, this, &AppActivationComponent::mapTopApps);
    m_row->installEventFilter(this);

    mapTopApps();
    syncInsertionOrder();
}

AppActivationComponent::~AppActivationComponent()
{
    // closePanel() first disconnects the panel's closed signal, so closing here does not run
    // setSearchFocused() on a component that is being destroyed.
    closePanel();
}

// Emits no edit signals, so an owner can hand back the lists it was just told about without a
// loop. If only the order within the lists differs, the chips keep their present order.
void AppActivationComponent::setActivation(const QStringList& apps, const QStringList& sites)
{
    if (apps == m_apps && sites == m_sites)
        return;
    m_apps = apps;
    m_sites = sites;
    syncInsertionOrder();
}

// Follows m_searchFocused, the reported state, not the widget's hasFocus(), which changes earlier
// because the field's focus reports are deferred.
ActivationSearchState AppActivationComponent::searchState() const
{
    if (!m_searchFocused)
        return ActivationSearchState::idle;
    const QString text = m_field->text();
    if (text.isEmpty())
        return ActivationSearchState::focused;
    return looksLikeURL(text) ? ActivationSearchState::urlDetected : ActivationSearchState::searching;
}

// The lists decide what is held, m_insertionOrder only the sequence. Slots of the edit signals run
// before syncInsertionOrder(): if they call this, removed items are already left out, but added
// ones are not in yet.
QList<ActivationItem> AppActivationComponent::chosenItems() const
{
    QList<ActivationItem> chosen;
    for (const ActivationItem& item : m_insertionOrder) {
        const bool held =
            item.kind == ActivationItem::Kind::app ? m_apps.contains(item.text) : m_sites.contains(item.text);
        if (held)
            chosen.append(item);
    }
    return chosen;
}

// A category with sites is offered whatever is installed; one with apps alone needs a match in the
// source. Items already chosen do not hide a category.
QList<ActivationCategory> AppActivationComponent::filteredCategories() const
{
    const QString search = m_field->text();
    QList<ActivationCategory> categories;
    for (const ActivationCategory& category : ActivationCategory::builtIn()) {
        const bool offered = !category.sites.isEmpty() ||
                             !category.matchingApps(m_deps.source.apps(), m_deps.source.catalogue()).isEmpty();
        if (offered && (search.isEmpty() || containsLocalised(category.name(), search)))
            categories.append(category);
    }
    return categories;
}

// Empty search text gives an empty list, not every app. The result is not capped here; openPanel()
// cuts it to kMaxFilteredApps.
QList<ActivationApp> AppActivationComponent::filteredApps() const
{
    const QString search = m_field->text();
    QList<ActivationApp> found;
    if (search.isEmpty())
        return found;
    for (const ActivationApp& app : m_deps.source.apps())
        if ((containsLocalised(app.name, search) || containsLocalised(app.displayName, search)) &&
            !m_apps.contains(app.name))
            found.append(app);
    return found;
}

QList<ActivationApp> AppActivationComponent::offeredTopApps() const
{
    QList<ActivationApp> offered;
    for (const ActivationApp& app : m_topApps)
        if (!m_apps.contains(app.name))
            offered.append(app);
    return offered;
}

// An item whose text matches no app in the source, as with an app that is no longer listed, is
// shown by its stored text.
QString AppActivationComponent::chipDisplayName(const ActivationItem& item) const
{
    for (const ActivationApp& app : m_deps.source.apps())
        if (app.name == item.text)
            return app.displayName;
    return item.text;
}

QString AppActivationComponent::explanationText() const
{
    return chosenItems().isEmpty()
               ? tr("Add apps or websites to automatically switch to this mode when you're using them.")
               : tr("This mode activates automatically whenever you're in one of the apps or websites below.");
}

// An empty or already held name returns before resetSearch(), so the typed text stays. The signal
// goes out before the chips are rebuilt.
void AppActivationComponent::addApp(const QString& name)
{
    if (name.isEmpty() || m_apps.contains(name))
        return;
    m_apps.append(name);
    emit activationAppsEdited(m_apps);
    syncInsertionOrder();
    resetSearch();
}

void AppActivationComponent::addWebsite(const QString& domain)
{
    if (domain.isEmpty() || m_sites.contains(domain))
        return;
    m_sites.append(domain);
    emit activationSitesEdited(m_sites);
    syncInsertionOrder();
    resetSearch();
}

// Adds what is missing and sends at most one signal per list: with two sites of which one is held,
// one is appended and activationSitesEdited is emitted once. An unknown id changes nothing, but a
// known category clears the search even if all its items were held.
void AppActivationComponent::addCategory(const QString& categoryId)
{
    const ActivationCategory* category = ActivationCategory::withId(categoryId);
    if (!category)
        return;
    bool appsChanged = false;
    for (const ActivationApp& app : category->matchingApps(m_deps.source.apps(), m_deps.source.catalogue()))
        if (!m_apps.contains(app.name)) {
            m_apps.append(app.name);
            appsChanged = true;
        }
    bool sitesChanged = false;
    for (const QString& site : category->sites)
        if (!m_sites.contains(site)) {
            m_sites.append(site);
            sitesChanged = true;
        }
    if (appsChanged)
        emit activationAppsEdited(m_apps);
    if (sitesChanged)
        emit activationSitesEdited(m_sites);
    syncInsertionOrder();
    resetSearch();
}

void AppActivationComponent::removeItem(const ActivationItem& item)
{
    if (item.kind == ActivationItem::Kind::website) {
        // Chips request removal through a queued connection, so the item may be gone by the time
        // this runs; the count keeps such a request from being reported as an edit.
        if (m_sites.removeAll(item.text) > 0)
            emit activationSitesEdited(m_sites);
    } else if (m_apps.removeAll(item.text) > 0) {
        emit activationAppsEdited(m_apps);
    }
    syncInsertionOrder();
}

void AppActivationComponent::clearAll()
{
    const bool hadApps = !m_apps.isEmpty();
    const bool hadSites = !m_sites.isEmpty();
    // Both lists are emptied before either signal, so a slot of the first signal does not find the
    // sites still filled.
    m_apps.clear();
    m_sites.clear();
    if (hadApps)
        emit activationAppsEdited(m_apps);
    if (hadSites)
        emit activationSitesEdited(m_sites);
    syncInsertionOrder();
}

// Reached on Return only while m_handler has no confirm action. Takes the first match for a
// search, or the domain for a URL. With no match the text and the panel stay as they are.
void AppActivationComponent::submitSearch()
{
    switch (searchState()) {
    case ActivationSearchState::searching: {
        const QList<ActivationApp> found = filteredApps();
        if (found.isEmpty())
            return;
        addApp(found.first().name);
        closePanel();
        return;
    }
    case ActivationSearchState::urlDetected:
        addWebsite(queryDomain(m_field->text()));
        closePanel();
        return;
    case ActivationSearchState::idle:
    case ActivationSearchState::focused: return;
    }
}

void AppActivationComponent::resetSearch()
{
    // The cleared text itself opens nothing; the field keeps the focus, so
    // the next keystroke opens the panel again.
    m_suppressPanel = true;
    // clear() emits textChanged synchronously, so the flag has to cover just this call;
    // searchTextChanged() reads it and returns.
    m_field->clear();
    m_suppressPanel = false;
}

// Keeps the existing sequence for items still held, then appends new apps, then new sites, each id
// once. With the order A, x.com and the new lists apps = B, A and sites empty, x.com is dropped, A
// keeps its place and B follows: A, B. Call it after every change to m_apps or m_sites, since the
// chips are drawn from this order.
void AppActivationComponent::syncInsertionOrder()
{
    QList<ActivationItem> order;
    QSet<QString> seen;
    for (const ActivationItem& item : std::as_const(m_insertionOrder)) {
        const bool held =
            item.kind == ActivationItem::Kind::app ? m_apps.contains(item.text) : m_sites.contains(item.text);
        if (seen.contains(item.id()) || !held)
            continue;
        order.append(item);
        seen.insert(item.id());
    }
    for (const QString& name : std::as_const(m_apps)) {
        const ActivationItem item = ActivationItem::app(name);
        if (!seen.contains(item.id())) {
            order.append(item);
            seen.insert(item.id());
        }
    }
    for (const QString& domain : std::as_const(m_sites)) {
        const ActivationItem item = ActivationItem::website(domain);
        if (!seen.contains(item.id())) {
            order.append(item);
            seen.insert(item.id());
        }
    }
    m_insertionOrder = order;
    rebuildChips();
}

// Replaces every chip instead of comparing old and new, so pointers obtained from chips() do not
// outlast an edit. The old ones leave the layout at once and are deleted when control returns to
// the event loop.
void AppActivationComponent::rebuildChips()
{
    for (ActivationChipView* chip : std::as_const(m_chips)) {
        m_flow->removeWidget(chip);
        chip->deleteLater();
    }
    m_chips.clear();
    const QList<ActivationItem> chosen = chosenItems();
    for (const ActivationItem& item : chosen) {
        auto* chip =
            new ActivationChipView(item, chipDisplayName(item), m_deps.icons, m_deps.favicons, m_flow->parentWidget());
        // Queued, so the chip has finished its own event handling before removeItem() rebuilds the
        // row and discards it.
        connect(chip, &ActivationChipView::removeRequested, this, &AppActivationComponent::removeItem,
                Qt::QueuedConnection);
        m_flow->addWidget(chip);
        // A child created under a parent that is already visible stays hidden until it is shown.
        chip->show();
        m_chips.append(chip);
    }
    m_chipBox->setVisible(!chosen.isEmpty());
    // Five chosen items leave the button hidden, six show it.
    m_clearAll->setVisible(chosen.size() >= kClearAllThreshold);
    m_explanation->setText(explanationText());
    m_flow->invalidate();
    updateGeometry();
}

// Joins the source's top names with its app list, ignoring case, so "safari" finds "Safari". The
// order of the top names is kept and names without a listed app are dropped. If two apps differ
// only in case, the later one wins.
void AppActivationComponent::mapTopApps()
{
    QHash<QString, ActivationApp> byName;
    for (const ActivationApp& app : m_deps.source.apps())
        byName.insert(app.name.toLower(), app);
    m_topApps.clear();
    for (const QString& name : m_deps.source.topAppNames())
        if (const auto found = byName.constFind(name.toLower()); found != byName.constEnd())
            m_topApps.append(*found);
}

void AppActivationComponent::setSearchFocused(bool focused)
{
    if (focused == m_searchFocused)
        return;
    // Set before the panel is touched: openPanel() gives up when this is false, and searchState()
    // derives its answer from it.
    m_searchFocused = focused;
    m_row->update();
    if (!focused) {
        // The panel can close while the field still has the focus, so the focus is taken away as
        // well. The field then reports the loss once more, and the comparison at the top ends that
        // round.
        closePanel();
        if (m_field->hasFocus())
            m_field->clearFocus();
    } else if (!m_panel || !m_panel->isVisible()) {
        openPanel();
    }
}

// Each edit of the text builds a new panel, because an open one keeps the inputs it was made with.
void AppActivationComponent::searchTextChanged()
{
    if (m_suppressPanel)
        return;
    if (m_searchFocused)
        openPanel();
}

void AppActivationComponent::openPanel()
{
    // Comes before the checks, so there is at most one panel, and a call that is refused still
    // closes the old one.
    closePanel();
    const QRect row = m_row->rect();
    // The row has no width until it has been laid out, and the panel takes its width from the row.
    if (row.width() <= 0 || !m_searchFocused)
        return;
    ActivationResultsPanel::Inputs inputs;
    inputs.searchState = searchState();
    inputs.apps = m_deps.source.apps();
    inputs.catalogue = m_deps.source.catalogue();
    inputs.filteredCategories = filteredCategories();
    inputs.filteredApps = filteredApps().mid(0, kMaxFilteredApps);
    inputs.topApps = offeredTopApps();
    inputs.searchText = m_field->text();
    auto* results =
        new ActivationResultsPanel(std::move(inputs), m_handler, m_deps.icons, m_deps.favicons, row.width());
    m_results = results;
    // In this slot and the two below, the emitting panel is closed from within its own signal;
    // closePanel() relies on deleteLater() for that.
    connect(results, &ActivationResultsPanel::appSelected, this, [this](const QString& name) {
        addApp(name);
        closePanel();
    });
    connect(results, &ActivationResultsPanel::websiteSelected, this, [this](const QString& domain) {
        addWebsite(domain);
        closePanel();
    });
    connect(results, &ActivationResultsPanel::categorySelected, this, [this](const QString& id) {
        addCategory(id);
        closePanel();
    });
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, new ResultsPlate(results), environment);
    panel->setObjectName(QStringLiteral("ActivationResultsPanelWindow"));
    m_panel = panel;
    const QPoint rowTopLeft = m_row->mapToGlobal(QPoint(0, 0));
    const QRectF rowGlobal(rowTopLeft, QSizeF(row.size()));
    panel->setExcludeFrame(rowGlobal.adjusted(-5, -5, 5, 5));
    // The window is larger than the visible list by the shadow margin. For a row from x = 200 to
    // 500 with its bottom at 200 and a panel 340 wide, the window goes to x = 500 + 20 - 340 = 180
    // and y = 200 + 10 - 20 = 190, which puts the list at x = 200 and y = 210.
    const qreal inset = 2 * kPanelShadowRadius;
    // The visible list lies 10 points under the row, exactly as wide as it.
    const QPointF topLeft(rowGlobal.right() + inset - panel->width(), rowGlobal.bottom() + 10 - inset);
    QPointer<AppActivationComponent> self(this);
    // Handles a close that did not come from closePanel(), which disconnects this first. The
    // pointers are cleared before setSearchFocused(), so the closePanel() call inside it finds no
    // panel to close again.
    m_panelClosed = connect(panel, &Panel::closed, this, [self] {
        if (!self)
            return;
        self->m_panel.clear();
        self->m_results.clear();
        self->setSearchFocused(false);
    });
    // Under a hidden window the panel is built and remembered but not shown.
    if (window() && window()->isVisible())
        panel->showAt(topLeft);
    // Done after the previous panel was closed at the top, so the field's keys act on the new
    // results.
    results->installKeyHandlers();
}

// May be called with no panel open. The closed signal is disconnected first, otherwise replacing
// the panel on a keystroke would count as the end of the search and take the focus away. The
// pointers are cleared before close(), so code that runs during the close sees no panel.
void AppActivationComponent::closePanel()
{
    if (m_panelClosed)
        disconnect(m_panelClosed);
    m_panelClosed = {};
    if (Panel* panel = m_panel) {
        m_panel.clear();
        m_results.clear();
        panel->close();
        panel->deleteLater();
    }
}

void AppActivationComponent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refreshed before the chips are rebuilt, so that they can use up-to-date display names.
    m_deps.source.refresh();
    syncInsertionOrder();
    // The section fades in as the search field takes the focus.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    QPointer<AppActivationComponent> self(this);
    // The section stays fully transparent for 250 ms, then fades in over 150 ms.
    QTimer::singleShot(250, this, [self, effect] {
        if (!self)
            return;
        auto* fade = new QPropertyAnimation(effect, "opacity", self);
        fade->setDuration(150);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // While an effect is set, Qt draws the section through an offscreen image; setting null
        // deletes the effect and restores direct painting.
        connect(fade, &QPropertyAnimation::finished, self, [self] {
            if (self)
                self->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        // Leads to the field's focus report and so opens the results panel each time the section
        // is shown.
        self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

// The rebuild waits for the event loop so that it measures the row after the current layout pass.
// openPanel() checks the focus again when it runs. The event itself is passed on, not consumed.
bool AppActivationComponent::eventFilter(QObject* watched, QEvent* event)
{
    // The panel stands under the row: it follows the row when the row moves.
    if (watched == m_row && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_panel &&
        m_panel->isVisible())
        QTimer::singleShot(0, this, &AppActivationComponent::openPanel);
    return QWidget::eventFilter(watched, event);
}

} // namespace velm

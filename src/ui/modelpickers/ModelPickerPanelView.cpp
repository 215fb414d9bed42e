/*
 * Paints and drives the model picker's panel: a search field over a scrolling list of rows under
 * section headers. relayout() turns models, search text and favourites into m_items, the flat list
 * that painting, hit-testing, keyboard steps and drag frames read. Its entries point into
 * m_sections, so the two are rebuilt together, and code that may trigger a rebuild first copies
 * the model it works on. Pointer events become a row and a part of it through itemAt() and
 * partAt(), then go to setHover() or clickAt(). Choices pass through m_actions and setSelection()
 * to the owner.
 */
#include "ui/modelpickers/ModelPickerPanelView.h"

#include "modes/SettingsManager.h"
#include "ui/content/AppThemePreference.h"
#include "ui/content/ModelLogo.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/GlassWindowShape.h"
#include "ui/kit/HoverTooltipController.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/SFCircleProgress.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/modelpickers/ModelPickerCards.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/PickerRowTag.h"
#include "ui/text/PlainInputField.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr qreal kPlateCornerRadius = 8;
constexpr qreal kSearchPaddingH = 10;
constexpr qreal kSearchPaddingV = 8;
constexpr qreal kFieldHeight = 18;
constexpr qreal kSearchIconSize = 13;
// 18 + 2 * 8 + 1 = 35: the divider is the last point of the block, and the list starts right below
// it.
constexpr qreal kSearchBlockHeight = kFieldHeight + 2 * kSearchPaddingV + 1; // with the divider
constexpr qreal kListPadding = 2;
constexpr qreal kHeaderHeight = 27;
constexpr qreal kRowHeight = 31;      // 19 of content, 4 + 2 of padding on each side
constexpr qreal kRowOuterPadding = 2; // around the hover fill
constexpr qreal kRowInnerPadding = 4; // inside it
constexpr qreal kLogoSize = 19;
constexpr qreal kStarSize = 20;
constexpr qreal kAccessorySize = 18; // the "square" symbol's box in the body font
constexpr qreal kAccessoryTrailing = 4;
constexpr qreal kSpacing = 6;

QFont fontOfSize(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QString symbolOf(ModelRowAccessory accessory, const ModelRowCloudBadge& badge)
{
    switch (accessory) {
    case ModelRowAccessory::removeCustom: return QStringLiteral("minus.circle");
    case ModelRowAccessory::download: return QStringLiteral("arrow.down.circle");
    case ModelRowAccessory::stopDownload: return QStringLiteral("stop.circle");
    case ModelRowAccessory::checkmark: return QStringLiteral("checkmark.circle.fill");
    case ModelRowAccessory::removeInstalled: return QStringLiteral("minus.circle.fill");
    case ModelRowAccessory::cloud:
        return badge.checked ? QStringLiteral("checkmark.icloud.fill") : QStringLiteral("cloud");
    }
    return {};
}

} // namespace

// The rows are built before the first resize, because sizeHint() needs the content height that
// relayout() works out. Both callbacks may be empty; they are tested before they are called.
ModelPickerPanelView::ModelPickerPanelView(Dependencies dependencies, Setup setup,
                                           std::function<void(const QString&)> select, std::function<void()> closePanel,
                                           QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_setup(std::move(setup)), m_actions(dependencies.source),
      m_select(std::move(select)), m_closePanel(std::move(closePanel)),
      m_removalConfirmation(new WarningState(nullptr, this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    m_field = new PlainInputField(this);
    m_field->setPlaceholderText(tr("Search models"));
    m_field->setAccessibleName(tr("Search models"));
    m_field->setFont(fontOfSize(m_field->font(), 13));
    colorField();
    connect(m_field, &PlainInputField::valueChanged, this, &ModelPickerPanelView::setSearchText);
    // The focus stays in the search; the arrows and Return pick a row from there.
    m_field->installEventFilter(this);
    m_field->setOnSubmit([this] { chooseKeyboardRow(); });

    m_favoriteIDs = m_deps.settings.activeSettings().favoriteModelIDs;
    connect(&m_deps.settings, &SettingsManager::activeSettingsChanged, this, [this] {
        const QStringList favorites = m_deps.settings.activeSettings().favoriteModelIDs;
        if (favorites == m_favoriteIDs)
            return;
        m_favoriteIDs = favorites;
        relayout();
    });
    connect(&m_deps.source, &ModelPickerSource::changed, this, &ModelPickerPanelView::sourceChanged);
    connect(&m_deps.dragState, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        m_dragHighlighted = option.isValid() ? option.toString() : QString();
        update();
    });
    m_announcer = AccessibleAnnouncement::makeAnnouncer(this);
    relayout();
    resize(sizeHint());
    // Made after the rows' widgets, so that it lies above them.
    new WarningModalOverlay(this, *m_removalConfirmation);
}

// The tooltip and the removal card are shown outside this widget and could otherwise stay on
// screen after the view is gone.
ModelPickerPanelView::~ModelPickerPanelView()
{
    hideTooltip();
    hideDeleteCard();
}

// With a shadow radius of 10, a panel width of 250 and a content height of 93, the plate is 35 +
// 93 = 128 high and the hint is 290 by 168. A panelHeight of 100 would cap the plate at 100, and
// the rest of the list scrolls.
QSize ModelPickerPanelView::sizeHint() const
{
    const qreal margin = 2 * m_setup.shadowRadius;
    // The height is the most the panel takes: with fewer rows (a search) it
    // ends under the last one instead of showing an empty plate below.
    const qreal fitting = kSearchBlockHeight + m_contentHeight;
    const qreal plateHeight = m_setup.panelHeight ? std::min(*m_setup.panelHeight, fitting) : fitting;
    return QSize(int(std::ceil(m_setup.panelWidth + 2 * margin)), int(std::ceil(plateHeight + 2 * margin)));
}

QPainterPath ModelPickerPanelView::glassShape() const
{
    return GlassWindowShape::roundedRect(plateRect(), kPlateCornerRadius);
}

QRectF ModelPickerPanelView::plateRect() const
{
    const qreal margin = 2 * m_setup.shadowRadius;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

QRectF ModelPickerPanelView::listRect() const
{
    return plateRect().adjusted(0, kSearchBlockHeight, 0, 0);
}

// m_search is set before the field is written, so if the field reports the new value back here,
// the equality test ends the round trip.
void ModelPickerPanelView::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    if (m_field->text() != text)
        m_field->setValue(text);
    relayout();
}

ModelPickerPanelView::RowLook ModelPickerPanelView::lookOf(const Model& model) const
{
    return {ModelPickerRules::boundedProgress(m_deps.source.downloadStatus(model)), m_deps.source.isModelReady(model)};
}

// Rebuilds sections, rows and remembered looks, then repairs what hung on the old rows. Tops count
// from the start of the list's content, not from the widget: the first header is at 2, its first
// row at 29, the second at 60, and after two rows the content ends at 91 + 2 = 93. m_items must be
// filled anew once m_sections is replaced, as its entries point into those lists.
void ModelPickerPanelView::relayout()
{
    m_sections = ModelPickerRules::sections(m_setup.models, m_search, m_favoriteIDs, m_setup.showsFavorites);
    m_items.clear();
    m_looks.clear();
    qreal top = kListPadding;
    const auto addSection = [&](const QList<Model>& models, const QString& title, const QString& symbol) {
        if (models.isEmpty())
            return;
        m_items.push_back(Item{true, title, symbol, nullptr, top, kHeaderHeight});
        top += kHeaderHeight;
        for (const Model& model : models) {
            // A model the manager no longer lists (or lists changed) has no row.
            if (!m_deps.source.isKnownModel(model))
                continue;
            m_items.push_back(Item{false, {}, {}, &model, top, kRowHeight});
            m_looks.insert(model.id, lookOf(model));
            top += kRowHeight;
        }
    };
    addSection(m_sections.favorites, tr("Favorites"), QStringLiteral("books.vertical.fill"));
    addSection(m_sections.popular, tr("Popular"), QString());
    m_contentHeight = top + kListPadding;
    fitToRows();
    // Hover and keyboard highlight are kept by ID, so they follow a row that moved; they are
    // dropped when that row is gone.
    if (m_hoveredID.size() && itemIndexOf(m_hoveredID) < 0)
        setHover(QString(), RowPart::body);
    if (m_keyboardID.size() && itemIndexOf(m_keyboardID) < 0)
        m_keyboardID.clear();
    // Setting the same offset again clamps it to the new content height and publishes the new row
    // frames, even when nothing scrolled.
    setScroll(m_scroll);
    update();
}

// A window of exactly the view's size is taken for the panel around it and is resized in the
// view's stead. Otherwise, or when the view is its own window, the view resizes itself. The width
// stays as it is.
void ModelPickerPanelView::fitToRows()
{
    const QSize wanted = sizeHint();
    if (wanted.height() == height())
        return;
    // The panel window around the view grows and shrinks with it, its top
    // staying under the button.
    QWidget* top = window();
    if (top != this && top->size() == size())
        top->resize(top->width(), wanted.height());
    else
        resize(width(), wanted.height());
}

// Compares the IDs the source knows now with those listed, in the same order of sections; a
// difference rebuilds the rows. m_sections still holds models that got no row, so one that becomes
// known again is noticed. Without a difference, a row is repainted when its look differs from the
// stored one, so a step of download progress does not redraw the whole panel.
void ModelPickerPanelView::sourceChanged()
{
    bool listChanged = false;
    QList<int> touched;
    QStringList listed;
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (!m_items[size_t(i)].header)
            listed.append(m_items[size_t(i)].model->id);
    }
    QStringList known;
    for (const QList<Model>* section : {&m_sections.favorites, &m_sections.popular}) {
        for (const Model& model : *section) {
            if (m_deps.source.isKnownModel(model))
                known.append(model.id);
        }
    }
    listChanged = known != listed;
    if (listChanged) {
        relayout();
        return;
    }
    const QRectF list = listRect();
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& item = m_items[size_t(i)];
        if (item.header)
            continue;
        const RowLook look = lookOf(*item.model);
        RowLook& stored = m_looks[item.model->id];
        if (look == stored)
            continue;
        stored = look;
        const QRectF row = itemRect(i).intersected(list);
        if (!row.isEmpty())
            update(row.toAlignedRect());
    }
    // Even with the same rows, a changed download status can change which of them take part in the
    // drag.
    publishRowFrames();
}

// Skips headers, whose model pointer is null. An ID without a row gives -1, which callers must
// test for before they index m_items.
int ModelPickerPanelView::itemIndexOf(const QString& modelID) const
{
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& item = m_items[size_t(i)];
        if (!item.header && item.model->id == modelID)
            return i;
    }
    return -1;
}

QStringList ModelPickerPanelView::listedModelIDs() const
{
    QStringList ids;
    for (const Item& item : m_items) {
        if (!item.header)
            ids.append(item.model->id);
    }
    return ids;
}

QStringList ModelPickerPanelView::sectionTitles() const
{
    QStringList titles;
    for (const Item& item : m_items) {
        if (item.header)
            titles.append(item.title);
    }
    return titles;
}

// Turns content coordinates into widget ones by subtracting the scroll offset. The result may lie
// partly or wholly outside listRect(), so users clip it or test against the list. With a shadow
// radius of 10 the list starts at y 55; a row with top 29, scrolled by 40, then lies at 44, its
// upper 11 points behind the search block.
QRectF ModelPickerPanelView::itemRect(int index) const
{
    const QRectF list = listRect();
    const Item& item = m_items[size_t(index)];
    return QRectF(list.left() + kListPadding, list.top() + item.top - m_scroll, list.width() - 2 * kListPadding,
                  item.height);
}

// Counted from the row's right edge, 2 + 4 of padding, 4 of trailing space and 18 of symbol put
// the box between 28 and 10 points from that edge.
QRectF ModelPickerPanelView::accessoryRectOf(const QRectF& row) const
{
    const QRectF content = row.adjusted(kRowOuterPadding + kRowInnerPadding, kRowOuterPadding + kRowInnerPadding,
                                        -(kRowOuterPadding + kRowInnerPadding), -(kRowOuterPadding + kRowInnerPadding));
    return QRectF(content.right() - kAccessoryTrailing - kAccessorySize, content.center().y() - kAccessorySize / 2,
                  kAccessorySize, kAccessorySize);
}

// Hangs on the accessory's box: 6 of spacing and 20 of star put it between 54 and 34 points from
// the row's right edge.
QRectF ModelPickerPanelView::starRectOf(const QRectF& row) const
{
    const QRectF accessory = accessoryRectOf(row);
    return QRectF(accessory.left() - kSpacing - kStarSize, accessory.center().y() - kStarSize / 2, kStarSize,
                  kStarSize);
}

std::optional<QRectF> ModelPickerPanelView::rowRect(const QString& modelID) const
{
    const int index = itemIndexOf(modelID);
    return index < 0 ? std::nullopt : std::optional<QRectF>(itemRect(index));
}

std::optional<QRectF> ModelPickerPanelView::starRect(const QString& modelID) const
{
    const int index = itemIndexOf(modelID);
    if (index < 0 || !m_setup.showsFavorites)
        return std::nullopt;
    return starRectOf(itemRect(index));
}

std::optional<QRectF> ModelPickerPanelView::accessoryRect(const QString& modelID) const
{
    const int index = itemIndexOf(modelID);
    return index < 0 ? std::nullopt : std::optional<QRectF>(accessoryRectOf(itemRect(index)));
}

ModelRowFacts ModelPickerPanelView::factsOf(const Model& model) const
{
    return ModelRowFacts::of(model, m_deps.source.downloadStatus(model), m_setup.selection);
}

// Unlike partAt(), this takes the hover state as it is, so the answer matches what paintRow()
// draws.
std::optional<ModelRowAccessory> ModelPickerPanelView::accessoryOf(const QString& modelID) const
{
    const int index = itemIndexOf(modelID);
    if (index < 0)
        return std::nullopt;
    const Model& model = *m_items[size_t(index)].model;
    return ModelPickerRules::accessory(factsOf(model), m_hoveredID == modelID);
}

// Checkmark and cloud just show a state, so a click on them counts as a click on the row.
bool ModelPickerPanelView::accessoryIsButton(ModelRowAccessory accessory) const
{
    return accessory != ModelRowAccessory::checkmark && accessory != ModelRowAccessory::cloud;
}

// The list is tested first: a row scrolled under the search block still has a rectangle there, and
// a point in the search area would otherwise hit it.
std::optional<int> ModelPickerPanelView::itemAt(QPointF point) const
{
    if (!listRect().contains(point))
        return std::nullopt;
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (!m_items[size_t(i)].header && itemRect(i).contains(point))
            return i;
    }
    return std::nullopt;
}

// The index must be that of a row, not of a header. The accessory is asked for as hovered, because
// the pointer is over the row even before m_hoveredID says so. Its target is 2 points larger on
// each side than its box, 22 in all, and still ends 4 points short of the star.
ModelPickerPanelView::RowPart ModelPickerPanelView::partAt(int index, QPointF point) const
{
    const QRectF row = itemRect(index);
    if (m_setup.showsFavorites && starRectOf(row).contains(point))
        return RowPart::star;
    const Model& model = *m_items[size_t(index)].model;
    const ModelRowAccessory accessory = ModelPickerRules::accessory(factsOf(model), true);
    if (accessoryIsButton(accessory) && accessoryRectOf(row).adjusted(-2, -2, 2, 2).contains(point))
        return RowPart::accessory;
    return RowPart::body;
}

// Content of 93 in a list 60 high allows offsets from 0 to 33; content that fits forces 0. The
// frames are published even when the offset stays the same, which relayout() and resizeEvent()
// rely on.
void ModelPickerPanelView::setScroll(qreal offset)
{
    const qreal maximum = std::max<qreal>(0, m_contentHeight - listRect().height());
    m_scroll = std::clamp<qreal>(offset, 0, maximum);
    publishRowFrames();
    update();
}

void ModelPickerPanelView::publishRowFrames()
{
    // Only cloud and installed rows on screen take part in press-and-drag;
    // frames in the panel window's coordinates.
    QList<QPair<QVariant, QRectF>> frames;
    const QRectF list = listRect();
    const QWidget* top = window();
    const QPointF origin = top == this ? QPointF() : QPointF(mapTo(top, QPointF()));
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& item = m_items[size_t(i)];
        if (item.header)
            continue;
        const QRectF row = itemRect(i).intersected(list);
        if (row.isEmpty() || !ModelPickerRules::takesPartInDrag(*item.model, m_deps.source.downloadStatus(*item.model)))
            continue;
        frames.append({QVariant(item.model->id), row.translated(origin)});
    }
    m_deps.dragState.setRowFrames(std::move(frames));
}

// The owner is told even when the selection is the same as before, so its callback has to bear
// repeats.
void ModelPickerPanelView::setSelection(const QString& selection)
{
    m_setup.selection = selection;
    if (m_select)
        m_select(selection);
    update();
}

void ModelPickerPanelView::hoverAt(QPointF point)
{
    const std::optional<int> index = itemAt(point);
    if (!index) {
        setHover(QString(), RowPart::body);
        return;
    }
    setHover(m_items[size_t(*index)].model->id, partAt(*index, point));
}

void ModelPickerPanelView::hoverEnded()
{
    setHover(QString(), RowPart::body);
}

// Brings highlight, removal card and tooltip in line with the pointer; the same part of the same
// row ends it at once. Moving from a row's body to its remove button keeps the row but changes the
// part: onRemove turns true, the card opens and the tooltip goes. Moving back closes the card and,
// as m_tooltipId is empty by then, shows the tooltip again.
void ModelPickerPanelView::setHover(const QString& modelID, RowPart part)
{
    const bool rowChanged = modelID != m_hoveredID;
    const bool partChanged = part != m_hoveredPart;
    if (!rowChanged && !partChanged)
        return;
    const int index = itemIndexOf(modelID);
    const bool onRemove = index >= 0 && part == RowPart::accessory && [&] {
        const ModelRowAccessory accessory = ModelPickerRules::accessory(factsOf(*m_items[size_t(index)].model), true);
        return accessory == ModelRowAccessory::removeCustom || accessory == ModelRowAccessory::removeInstalled;
    }();
    // A closed panel can exist until its deleteLater() runs, so the pointer alone does not tell
    // that the card is up.
    const bool wasOnRemove = m_deleteCard && !m_deleteCard->isClosed();
    m_hoveredID = modelID;
    m_hoveredPart = part;
    update();

    if (wasOnRemove && (rowChanged || !onRemove))
        hideDeleteCard();
    if (onRemove && (rowChanged || !wasOnRemove))
        showDeleteCard(index);

    // The tooltip card stays away while the pointer is on the star or a remove button.
    const bool suppressed = ModelPickerRules::tooltipSuppressed(onRemove, part == RowPart::star);
    if (index < 0 || suppressed)
        hideTooltip();
    else if (rowChanged || !m_tooltipId)
        showTooltip(index);
}

// The factory handed to the controller holds its own copy of the model, as it could run after a
// rebuild has replaced the one m_items points to. The new ID lets hideTooltip() name exactly this
// showing.
void ModelPickerPanelView::showTooltip(int index)
{
    hideTooltip();
    const Model model = *m_items[size_t(index)].model;
    m_tooltipId = QUuid::createUuid();
    const QRectF row = itemRect(index);
    const QRectF anchor(QPointF(mapToGlobal(row.topLeft())), row.size());
    HoverTooltipController::shared().hoverBegan(
        *m_tooltipId, HoverTooltipPlacement::trailing, m_setup.mainPanelId,
        [model] { return new ModelPickerHoverCard(model); }, anchor);
}

void ModelPickerPanelView::hideTooltip()
{
    if (m_tooltipId)
        HoverTooltipController::shared().scheduleHide(*m_tooltipId);
    m_tooltipId.reset();
}

void ModelPickerPanelView::showDeleteCard(int index)
{
    hideDeleteCard();
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* card = new ModelPickerDeleteCard;
    // The card is made without a parent, so the view's palette is handed over; the card derives
    // its colour scheme from it.
    card->setPalette(palette());
    auto* panel = new Panel(m_setup.mainPanelId, false, card, environment);
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    m_deleteCard = panel;
    // The row in the panel window's coordinates: the card's frame begins 10
    // points left of the row's right edge, so the visible card lies 10 right of it.
    const QRectF row = itemRect(index);
    const QWidget* top = window();
    const QPointF origin = top == this ? QPointF() : QPointF(mapTo(top, QPointF()));
    panel->showRightOf(row.translated(origin), -10, 0);
}

Panel* ModelPickerPanelView::deleteCard() const
{
    return m_deleteCard.data();
}

void ModelPickerPanelView::hideDeleteCard()
{
    if (m_deleteCard)
        m_deleteCard->close();
}

// The model is copied because toggling a favourite or starting a download can run relayout(),
// which replaces the lists m_items points into. self is tested after the calls that leave this
// class, as one of them may have destroyed the view.
void ModelPickerPanelView::clickAt(QPointF point)
{
    const std::optional<int> index = itemAt(point);
    if (!index)
        return;
    const Model model = *m_items[size_t(*index)].model;
    const RowPart part = partAt(*index, point);
    QPointer<ModelPickerPanelView> self(this);
    switch (part) {
    case RowPart::star: m_deps.settings.toggleFavoriteModel(model.id); break;
    case RowPart::accessory: {
        // partAt() lets just the button accessories through, so what is neither download nor stop
        // is a removal, and that is asked about first.
        const ModelRowAccessory accessory = ModelPickerRules::accessory(factsOf(model), true);
        if (accessory == ModelRowAccessory::download || accessory == ModelRowAccessory::stopDownload)
            setSelection(m_actions.toggleDownload(model, m_setup.selection));
        else
            confirmRemoval(model);
        break;
    }
    case RowPart::body:
        setSelection(m_actions.choose(model, m_setup.selection));
        if (self && m_closePanel)
            m_closePanel();
        return;
    }
    if (!self)
        return;
    // The row under the pointer may have changed its accessory or place.
    const QString hovered = std::exchange(m_hoveredID, QString());
    // With m_hoveredID emptied, setHover() sees a change of row and works out highlight and cards
    // anew, though the pointer has not moved.
    if (!hovered.isEmpty())
        hoverAt(point);
}

// Up and Down are taken from the field and consumed. The keypad flag is masked out because macOS
// sets it on arrow keys; with Shift, Control or another modifier the key stays with the field.
bool ModelPickerPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            moveKeyboardRow(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModelPickerPanelView::moveKeyboardRow(int step)
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].header)
            rows.push_back(int(i));
    }
    if (rows.empty())
        return;
    // From the highlight, else from the chosen row, else from before the first.
    const int from = itemIndexOf(m_keyboardID.isEmpty() ? m_setup.selection : m_keyboardID);
    const auto at = std::find(rows.begin(), rows.end(), from);
    // With five rows and no starting point, Down gives -1 + 1 = row 0 and Up gives 5 - 1 = row 4.
    // The clamp holds the highlight at the ends; it does not wrap around.
    const int position = at == rows.end() ? (step > 0 ? -1 : int(rows.size())) : int(at - rows.begin());
    const int next = std::clamp(position + step, 0, int(rows.size()) - 1);
    const Item& item = m_items[size_t(rows[size_t(next)])];
    // Announced on a change alone, so pressing on at the last row does not repeat its name. The
    // focus does not move, so it cannot tell a screen reader about the new row.
    if (item.model->id != m_keyboardID)
        AccessibleAnnouncement::announce(m_announcer, item.model->name);
    m_keyboardID = item.model->id;
    const qreal visible = listRect().height();
    // Scrolls the least that shows the whole row: in a list 100 high at offset 0, a row from 91 to
    // 122 gives offset 22.
    if (item.top < m_scroll)
        setScroll(item.top);
    else if (item.top + item.height > m_scroll + visible)
        setScroll(item.top + item.height - visible);
    update();
}

// Return takes the highlighted row. Without one it takes the first listed row, but just when
// something other than spaces was typed, so Return in an untouched search changes nothing.
void ModelPickerPanelView::chooseKeyboardRow()
{
    int index = itemIndexOf(m_keyboardID);
    if (index < 0 && !m_search.trimmed().isEmpty()) {
        const auto first = std::find_if(m_items.begin(), m_items.end(), [](const Item& item) { return !item.header; });
        index = first == m_items.end() ? -1 : int(first - m_items.begin());
    }
    if (index < 0)
        return;
    const Model model = *m_items[size_t(index)].model;
    QPointer<ModelPickerPanelView> self(this);
    setSelection(m_actions.choose(model, m_setup.selection));
    if (self && m_closePanel)
        m_closePanel();
}

void ModelPickerPanelView::confirmRemoval(const Model& model)
{
    // One click would otherwise delete gigabytes of downloaded files, or a
    // model with its key, at once.
    hideDeleteCard();
    hideTooltip();
    QPointer<ModelPickerPanelView> self(this);
    // The answer can come later, so the callback holds a copy of the model and a guarded pointer,
    // and reads the selection as it is at that time.
    m_removalConfirmation->present(
        WarningConfig::deleteModelConfirmation(model.name), false,
        [self, model] {
            if (self)
                self->setSelection(self->m_actions.remove(model, self->m_setup.models, self->m_setup.selection));
        },
        {});
}

void ModelPickerPanelView::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void ModelPickerPanelView::leaveEvent(QEvent* event)
{
    hoverEnded();
    QWidget::leaveEvent(event);
}

// ID and part are remembered, not the index, because rows can move between press and release.
void ModelPickerPanelView::mousePressEvent(QMouseEvent* event)
{
    m_pressed.reset();
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<int> index = itemAt(event->position()))
            m_pressed = std::make_pair(m_items[size_t(*index)].model->id, partAt(*index, event->position()));
    }
    event->accept();
}

// A click counts when press and release hit the same part of the same model: pressing on the star
// and releasing on the name does nothing. The memory is emptied first, so a press gives at most
// one click.
void ModelPickerPanelView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    const std::optional<int> index = itemAt(event->position());
    if (!index || m_items[size_t(*index)].model->id != pressed->first ||
        partAt(*index, event->position()) != pressed->second)
        return;
    clickAt(event->position());
}

void ModelPickerPanelView::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used as they come; otherwise a wheel notch of 120 gives 120 / 8 * 2 = 30
    // points, about one row.
    const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 8.0 * 2;
    hideTooltip();
    setScroll(m_scroll - delta);
    event->accept();
}

void ModelPickerPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutField();
    setScroll(m_scroll);
}

// The field starts 10 + 13 + 8 = 31 points from the plate's left edge, past the search icon, and
// ends 10 before the right one.
void ModelPickerPanelView::layoutField()
{
    const QRectF plate = plateRect();
    const qreal left = plate.left() + kSearchPaddingH + kSearchIconSize + 8;
    m_field->setGeometry(
        QRectF(left, plate.top() + kSearchPaddingV, plate.right() - kSearchPaddingH - left, kFieldHeight).toRect());
}

void ModelPickerPanelView::colorField()
{
    m_field->setTextColor(primaryLabelColor(colorSchemeOf(palette())));
    m_field->setPlaceholderColor(palette().color(QPalette::PlaceholderText));
}

void ModelPickerPanelView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The field's ink follows the appearance the picker hands on.
    if (event->type() == QEvent::PaletteChange && m_field)
        colorField();
}

void ModelPickerPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The selected row in the middle of the list, at once.
    const int index = itemIndexOf(m_setup.selection);
    if (index >= 0) {
        const Item& item = m_items[size_t(index)];
        // A row with top 308 in a list 200 high gives 308 + 15.5 - 100 = 223.5, which setScroll()
        // clamps near the ends. It also publishes the frames, which is why the other branch has to
        // do so itself.
        setScroll(item.top + item.height / 2 - listRect().height() / 2);
    } else {
        publishRowFrames();
    }
}

void ModelPickerPanelView::hideEvent(QHideEvent* event)
{
    hideTooltip();
    hideDeleteCard();
    QWidget::hideEvent(event);
}

// For an update that lies inside the plate, such as a single row from sourceChanged(), the outer
// shadows are skipped. The order matters: rows go over the background, and the rim comes last,
// over the edges of the rows.
void ModelPickerPanelView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF plate = plateRect();
    const PanelStyle style{kPlateCornerRadius};
    const QRectF dirty = QRectF(event->rect());
    if (!plate.contains(dirty)) {
        PanelShadow{m_setup.shadowRadius}.paint(painter, plate, kPlateCornerRadius);
        style.paintOutlineShadow(painter, plate);
    }
    style.paintBackground(painter, plate, scheme);

    const QRectF icon(plate.left() + kSearchPaddingH,
                      plate.top() + kSearchPaddingV + (kFieldHeight - kSearchIconSize) / 2, kSearchIconSize,
                      kSearchIconSize);
    if (dirty.intersects(icon))
        SymbolIcons::paint(painter, icon, QStringLiteral("magnifyingglass"),
                           forScheme(scheme, blackAt(0.5), whiteAt(0.55)));
    painter.fillRect(QRectF(plate.left(), plate.top() + kSearchBlockHeight - 1, plate.width(), 1),
                     forScheme(scheme, blackAt(0.1), whiteAt(0.1)));

    const QRectF list = listRect();
    // The clip keeps half-scrolled rows out of the search block; restore() lifts it before the rim
    // is drawn.
    painter.save();
    painter.setClipRect(list.intersected(dirty));
    const QFont headerFont = fontOfSize(font(), 12, QFont::Medium);
    const QColor secondary = forScheme(scheme, blackAt(0.5), whiteAt(0.55));
    for (int i = 0; i < int(m_items.size()); ++i) {
        const QRectF rect = itemRect(i);
        if (!rect.intersects(list) || !rect.intersects(dirty))
            continue;
        const Item& item = m_items[size_t(i)];
        if (!item.header) {
            paintRow(painter, item, rect);
            continue;
        }
        const QRectF header = rect.adjusted(8, 8, -8, -4);
        painter.setFont(headerFont);
        painter.setPen(secondary);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, item.title);
        if (!item.symbol.isEmpty())
            SymbolIcons::paint(painter, QRectF(header.right() - 11, header.center().y() - 5.5, 11, 11), item.symbol,
                               secondary);
    }
    painter.restore();
    style.paintRim(painter, plate);
}

// A drag or the keyboard lights the row's background and text, while star, tags and accessory
// react to the pointer alone; that is why hovered and lit are kept apart.
void ModelPickerPanelView::paintRow(QPainter& painter, const Item& item, const QRectF& row) const
{
    const Model& model = *item.model;
    const ColorScheme scheme = colorSchemeOf(palette());
    const ModelRowFacts facts = factsOf(model);
    const bool hovered = m_hoveredID == model.id;
    const bool lit = hovered || m_dragHighlighted == model.id || m_keyboardID == model.id;
    const PickerHoverStyle style{facts.selected, lit};
    const QRectF styled = row.adjusted(kRowOuterPadding, kRowOuterPadding, -kRowOuterPadding, -kRowOuterPadding);
    style.paintBackground(painter, styled);
    const QRectF content = styled.adjusted(kRowInnerPadding, kRowInnerPadding, -kRowInnerPadding, -kRowInnerPadding);
    const QColor text = style.textColor(scheme);

    const QRectF accessoryBox = accessoryRectOf(row);
    const QRectF starBox = starRectOf(row);
    // In a plate 250 wide the star starts 194 from the plate's left edge, so the name part ends at
    // 188; without favourites it ends at 214, before the accessory.
    const qreal primaryRight = m_setup.showsFavorites ? starBox.left() - kSpacing : accessoryBox.left() - kSpacing;

    // The primary button: logo, name and tags, faded for a local model not on this machine.
    painter.save();
    painter.setOpacity(ModelPickerRules::labelOpacity(facts));
    const QRectF logo(content.left(), content.center().y() - kLogoSize / 2, kLogoSize, kLogoSize);
    ModelLogo::paint(painter, logo, model, IntelligenceProvider::velmorandine(), 5, false,
                     AppThemePreference::shared().current(), scheme);
    QStringList tags;
    if (ModelPickerRules::showsEnglishTag(model))
        tags << QStringLiteral("EN");
    if (model.isNew)
        tags << QStringLiteral("NEW");
    // Tags are measured first and the name gets what is left, so a long name is elided and the
    // tags stay whole. With 153 points between 35 and 188 and one tag 20 wide, the name has 153 -
    // 4 - 20 = 129.
    qreal tagsWidth = 0;
    for (const QString& tag : tags)
        tagsWidth += 4 + PickerRowTag::sizeFor(tag).width();
    const QFont nameFont = fontOfSize(font(), 13);
    const QFontMetricsF metrics(nameFont);
    const qreal nameLeft = logo.right() + 8;
    const qreal nameRoom = std::max<qreal>(0, primaryRight - nameLeft - tagsWidth);
    const QString name = metrics.elidedText(model.name, Qt::ElideRight, nameRoom);
    painter.setFont(nameFont);
    painter.setPen(text);
    const qreal nameWidth = std::min(nameRoom, metrics.horizontalAdvance(name));
    // One point wider than measured, since drawText() clips to its rectangle and rounding could
    // cut the last letter.
    painter.drawText(QRectF(nameLeft, content.top(), nameWidth + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name);
    qreal tagLeft = nameLeft + nameWidth;
    for (const QString& tag : tags) {
        const QSizeF size = PickerRowTag::sizeFor(tag);
        tagLeft += 4;
        PickerRowTag::paint(painter, QPointF(tagLeft, content.center().y() - size.height() / 2), tag, hovered, scheme);
        tagLeft += size.width();
    }
    painter.restore();

    if (m_setup.showsFavorites) {
        const bool favorite = m_favoriteIDs.contains(model.id);
        if (hovered || favorite)
            FavoriteStarButton::paintStar(painter, starBox, favorite, scheme);
    }

    const ModelRowAccessory accessory = ModelPickerRules::accessory(facts, hovered);
    const ModelRowCloudBadge badge = ModelPickerRules::cloudBadge(facts.selected, hovered);
    QColor ink = scheme == ColorScheme::dark || hovered ? QColor(Qt::white) : blackAt(0.5);
    if (accessory == ModelRowAccessory::checkmark)
        ink = QColor(QStringLiteral("#007AFF"));
    if (accessory == ModelRowAccessory::cloud) {
        if (badge.ink == ModelRowCloudBadge::Ink::selectedAccent)
            ink = forScheme(scheme, QColor(QStringLiteral("#0072FB")), QColor(QStringLiteral("#35E461")));
        else if (badge.ink == ModelRowCloudBadge::Ink::white)
            ink = Qt::white;
    }
    const QRectF symbolBox = accessoryBox.adjusted(1, 1, -1, -1);
    SymbolIcons::paint(painter, symbolBox, symbolOf(accessory, badge), ink);
    if (accessory == ModelRowAccessory::stopDownload) {
        // The ring is 20 wide around a box of 18, so the progress runs outside the stop symbol.
        const QRectF ring(accessoryBox.center().x() - 10, accessoryBox.center().y() - 10, 20, 20);
        SFCircleProgress::paint(painter, ring, facts.progress, ink);
    }
}

} // namespace velm

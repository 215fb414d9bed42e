/*
 * Draws the model button and runs the panel it opens. A row click, a drag release or the owner's
 * call all end in setSelection, which brings the logo up to date before it announces the change.
 * Each opening hands the panel copies of the options, so later changes to the list reach the
 * button but not an open panel. Panels on their way out stay in m_leavingPanels until they are
 * gone, since they still use the drag state owned here.
 */
#include "ui/modelpickers/VelmoModelPicker.h"

#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/PopUpIndicator.h"
#include "ui/modelpickers/ComboPickerAccessible.h"
#include "ui/modelpickers/ModelPickerPanelView.h"
#include "ui/modelpickers/ModelPickerRules.h"
#include "ui/modelpickers/ModelPickerSource.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/text/PlainInputField.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr qreal kPickerLogoSize = 19;
constexpr qreal kPickerSpacing = 6;
constexpr qreal kChevronSize = 11;

QFont nameFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

} // namespace

// The trigger is built from m_dragState in the initialiser list. Members are constructed in the
// order the header declares them, so the drag state has to stay declared before the trigger.
VelmoModelPicker::VelmoModelPicker(Dependencies dependencies, Options options, QString selection, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_options(std::move(options)), m_selection(std::move(selection)),
      m_trigger(new PickerPressDragTrigger(this, m_dragState))
{
    registerModelPickerAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches it, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, 8);
    m_trigger->setParent(this);
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { openPanel(); };
    m_trigger->close = [this] { closePanel(); };
    m_trigger->select = [this](const QVariant& option) {
        // Only a model of the list is chosen by a release.
        const QString id = option.toString();
        // Tests the current list, which setModels may have replaced while the open panel still
        // shows its own copy.
        const bool listed = std::any_of(m_options.models.begin(), m_options.models.end(),
                                        [&](const Model& model) { return model.id == id; });
        if (listed)
            setSelection(id);
    };
    m_trigger->onHover = [this](bool hovering) {
        m_hovering = hovering;
        update();
    };
    m_deps.notifications.addObserver(QString(notifications::windowDidMove), this,
                                     [this](const Notification&) { ++m_windowMoves; });
    connect(&m_deps.source, &ModelPickerSource::changed, this, &VelmoModelPicker::refreshLogo);
    refreshLogo();
}

// The deletions sit in the body because members, the drag state among them, are destroyed only
// after it. A QPointer whose panel has already gone is null, and deleting null does nothing.
VelmoModelPicker::~VelmoModelPicker()
{
    // A panel still closing or fading out reads the drag state this picker owns.
    for (const QPointer<Panel>& leaving : std::as_const(m_leavingPanels))
        delete leaving.data();
    delete m_panel.data();
}

void VelmoModelPicker::setSelection(const QString& selection)
{
    // Setting the same id again does nothing, which also ends the loop when an owner writes the
    // value back from selectionChanged.
    if (selection == m_selection)
        return;
    m_selection = selection;
    refreshLogo();
    KitAccessibility::notify(this, QAccessible::ValueChanged);
    emit selectionChanged(m_selection);
}

void VelmoModelPicker::setModels(QList<Model> models)
{
    m_options.models = std::move(models);
    refreshLogo();
}

void VelmoModelPicker::setSelectedModelFallback(std::optional<Model> model)
{
    m_options.selectedModelFallback = std::move(model);
    refreshLogo();
}

std::optional<Model> VelmoModelPicker::shownModel() const
{
    return ModelPickerRules::shownModel(m_options.models, m_selection, m_options.selectedModelFallback);
}

// With no model to show this is false, so the "Select model" text keeps the primary colour.
bool VelmoModelPicker::isNameSecondary() const
{
    const std::optional<Model> model = shownModel();
    return model && ModelPickerRules::isButtonDownloading(*model, m_deps.source.downloadStatus(*model),
                                                          m_deps.source.isModelReady(*model));
}

bool VelmoModelPicker::isOpen() const
{
    // All three tests matter: a panel without an owner window is stored but never visible, and one
    // that has begun to close may still be visible. Either counts as not open, so a key press can
    // open a new one.
    return m_panel && m_panel->isVisible() && !m_panel->isClosing();
}

QRectF VelmoModelPicker::contentRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(PillStyle::padding()));
}

QSize VelmoModelPicker::sizeHint() const
{
    const QMargins padding = PillStyle::padding();
    // The width comes from the options and not from the name, so a long name is elided instead of
    // widening the button; a labelWidth of 200.4 gives 201. The height is the taller of the logo
    // and one text line, plus the padding.
    return QSize(int(std::ceil(m_options.labelWidth)),
                 int(std::max<qreal>(kPickerLogoSize, QFontMetricsF(nameFont()).height())) + padding.top() +
                     padding.bottom());
}

// Brings the logo in line with the shown model, its download state and the button's size. It runs
// after each change to the selection, the list, the fallback, the source or the size, and ends
// with a repaint because the name and its colour depend on the same data.
void VelmoModelPicker::refreshLogo()
{
    const std::optional<Model> model = shownModel();
    if (!model) {
        delete m_logo;
        m_logo = nullptr;
        m_logoModelID.clear();
        update();
        return;
    }
    const double progress = ModelPickerRules::boundedProgress(m_deps.source.downloadStatus(*model));
    const bool downloading = isNameSecondary();
    // The logo is rebuilt only when the model's id changes. Progress updates for the same model go
    // to the existing widget, so it is not recreated at each step of a download.
    if (!m_logo || m_logoModelID != model->id) {
        delete m_logo;
        m_logo = new ModelDownloadProgressLogo(*model, progress, downloading, false, kPickerLogoSize, 5, this);
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_logoModelID = model->id;
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_logo->show();
    } else {
        m_logo->setProgress(progress);
        m_logo->setDownloading(downloading);
    }
    const QRectF content = contentRect();
    m_logo->setGeometry(
        QRectF(content.left(), content.center().y() - kPickerLogoSize / 2, kPickerLogoSize, kPickerLogoSize).toRect());
    update();
}

void VelmoModelPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The logo is a child widget placed by hand, so no layout moves it when the button's size
    // changes.
    refreshLogo();
}

void VelmoModelPicker::openPanel()
{
    if (m_panel) {
        // Recorded before closing, so the destructor can still reach the old panel while its
        // deferred deletion is pending. An old panel is closed outright here, without the
        // animation closePanel uses.
        m_leavingPanels.append(m_panel);
        m_panel->close();
    }
    // Entries of deleted panels have turned null; clearing them at each opening keeps the list
    // from growing.
    m_leavingPanels.removeAll(nullptr);
    // Has to come before the new view is built on the same drag state, so that nothing from the
    // last gesture carries over.
    m_dragState.reset();
    const QString identifier = ModelPickerRules::panelIdentifier(m_options.id, m_windowMoves);

    ModelPickerPanelView::Setup setup;
    setup.mainPanelId = identifier;
    setup.models = m_options.models;
    setup.selection = m_selection;
    setup.showsFavorites = m_options.showsFavorites;
    setup.panelWidth = m_options.panelWidth;
    setup.panelHeight = m_options.panelHeight;
    setup.shadowRadius = m_options.shadowRadius;
    // The panel holds copies and reaches the picker only through these, weakly.
    QPointer<VelmoModelPicker> self(this);
    auto* view = new ModelPickerPanelView(
        {m_deps.source, m_deps.settings, m_dragState, m_deps.panelEnvironment}, std::move(setup),
        [self](const QString& selection) {
            if (self)
                self->setSelection(selection);
        },
        [self] {
            if (self)
                self->closePanel();
        });
    view->setPalette(palette());
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, true, view, environment);
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    panel->setObjectName(identifier);
    panel->setDismissesAnimated(true);
    m_panel = panel;
    m_panelView = view;
    if (!panel->ownerWindow())
        return; // created and named, never shown
    // The default radius 10 gives a margin of 20. It is passed twice, as the trailing offset and
    // as the shadow margin, which lines the visible panel up with the button's trailing edge.
    const qreal margin = 2 * m_options.shadowRadius;
    const QRectF button{mapToGlobal(QPointF()), QSizeF(size())};
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    panel->showAt(
        PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), margin, margin, m_options.panelVerticalGap));
    // Key input goes to the active window, so the panel is activated before its search field takes
    // the focus; typing then filters at once.
    panel->activateWindow();
    view->searchField()->setFocused(true);
    update();
}

void VelmoModelPicker::closePanel()
{
    if (m_panel) {
        // Kept for the destructor while the exit animation runs. m_panel is cleared straight away,
        // so isOpen turns false at once and a new panel can open while the old one is still
        // fading.
        m_leavingPanels.append(m_panel);
        m_panel->dismissAnimated(Qt::TopEdge, Panel::kExitDuration);
    }
    m_panel = nullptr;
    m_panelView = nullptr;
    update();
}

void VelmoModelPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
        if (!isOpen())
            openPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoModelPicker::changeEvent(QEvent* event)
{
    // Colours are read from the palette while painting, so a repaint is enough for the button. An
    // open panel keeps the palette it was given when it opened.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void VelmoModelPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    PillStyle{8, 0.5}.paint(painter, frame, scheme);
    if (m_hovering || isOpen())
        painter.fillPath(continuousRoundedRect(frame, 8), forScheme(scheme, blackAt(0.05), whiteAt(0.06)));

    const QRectF content = contentRect();
    const std::optional<Model> model = shownModel();
    const QColor primary = PillStyle::textColor(scheme);
    const QColor secondary = forScheme(scheme, blackAt(0.5), whiteAt(0.55));
    const QRectF chevron(content.right() - kChevronSize, content.center().y() - kChevronSize / 2, kChevronSize,
                         kChevronSize);
    const qreal textLeft = model ? content.left() + kPickerLogoSize + kPickerSpacing : content.left();
    // With content from 10 to 190, the chevron starts at 179 and the text at 10 + 19 + 6 = 35,
    // leaving 179 - 6 - 35 = 138 for the name. Without a model the text starts at 10 and gets 163.
    // The clamp keeps a very narrow button from producing a negative width.
    const QRectF textRect(textLeft, content.top(), std::max<qreal>(0, chevron.left() - kPickerSpacing - textLeft),
                          content.height());
    const QFont font = nameFont();
    painter.setFont(font);
    painter.setPen(model && isNameSecondary() ? secondary : primary);
    const QString text = model ? model->name : tr("Select model");
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width()));
    PopUpIndicator::paint(painter, chevron, secondary);
}

Panel* VelmoModelPicker::panel() const
{
    return m_panel.data();
}

ModelPickerPanelView* VelmoModelPicker::panelView() const
{
    return m_panelView.data();
}

} // namespace velm

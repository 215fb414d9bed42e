/*
 * Draws the preset button and opens a panel with a fixed list of presets, whose rows are painted
 * here. Row clicks and drag releases both go through choose, which sets the selection and then
 * reports the pick, while the owner can call setSelection alone to change the value without
 * reporting a pick. The button either shows the current preset or a custom label that does not
 * follow the selection. Closing panels are tracked until they are deleted, because they still read
 * the drag state this picker owns.
 */
#include "ui/modelpickers/VelmoPresetPicker.h"

#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/VelmoPrimaryButtonStyle.h"
#include "ui/modelpickers/ComboPickerAccessible.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerButtonLook.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velm {

namespace {

constexpr qreal kTileSize = 24;
constexpr qreal kSymbolSize = 19;
constexpr int kCustomPaddingH = 7;
constexpr int kCustomPaddingV = 3;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

/// One preset row: the icon tile, the name and, for the message type, "Recommended".
void paintPresetRow(QPainter& painter, const QRectF& content, const QVariant& option, const PickerRowState& state)
{
    const ModeType type = option.value<ModeType>();
    const bool message = type == ModeType::message;
    const bool dark = state.scheme == ColorScheme::dark;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(content.left(), content.center().y() - kTileSize / 2, kTileSize, kTileSize);
    // The recommended type's tile is inverted.
    const QColor tileColor = message ? (dark ? whiteAt(0.65) : blackAt(0.65)) : (dark ? whiteAt(0.12) : whiteAt(0.3));
    QColor tint =
        message ? (dark ? QColor(Qt::black) : QColor(Qt::white)) : (dark ? QColor(Qt::white) : QColor(Qt::black));
    tint.setAlphaF(0.65f);
    painter.fillPath(continuousRoundedRect(tile, 5), tileColor);
    // (24 - 19) / 2 + 2.5 = 5 on each side, so the symbol is drawn in a 14 by 14 square inside the
    // 24 tile.
    const qreal inset = (kTileSize - kSymbolSize) / 2 + 2.5;
    SymbolIcons::paint(painter, tile.adjusted(inset, inset, -inset, -inset), ModeTypes::symbolName(type), tint);

    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(state.textColor);
    qreal right = content.right();
    if (VelmoPresetPicker::isRecommended(type)) {
        QFont note = font;
        note.setPixelSize(11);
        note.setItalic(true);
        // A free function has no tr() of its own, so the picker's class name is given as the
        // translation context.
        const QString text = QCoreApplication::translate("VelmoPresetPicker", "Recommended");
        const qreal width = QFontMetricsF(note).horizontalAdvance(text);
        // For content ending at 240 and a note 70 wide, the note runs from 168 to 239 and the name
        // has to stop at 162. The extra unit of width leaves room for rounding, so the last letter
        // is not cut.
        const QRectF noteRect(content.right() - 2 - width, content.top(), width + 1, content.height());
        painter.setFont(note);
        // Secondary: the row's own ink, fainter, so it reads on the highlight too.
        QColor secondary = state.textColor;
        // Multiplies the alpha instead of replacing it, so ink that is already translucent stays
        // in proportion: 0.85 becomes 0.51.
        secondary.setAlphaF(secondary.alphaF() * 0.6f);
        painter.setPen(secondary);
        painter.drawText(noteRect, Qt::AlignRight | Qt::AlignVCenter, text);
        right = noteRect.left() - 6;
        // The note changed both font and pen; the name below needs the row's own again.
        painter.setFont(font);
        painter.setPen(state.textColor);
    }
    // With the tile ending at 24, the name starts at 30 and is 162 - 24 - 6 = 132 wide beside that
    // note, or 210 in a row without one.
    const QRectF name(tile.right() + 6, content.top(), std::max<qreal>(0, right - tile.right() - 6), content.height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(ModeTypes::displayName(type), Qt::ElideRight, name.width()));
}

} // namespace

// The width is fixed and the text wraps, so a longer summary makes the card taller. The margins
// leave 240 - 16 = 224 for the text.
PresetHoverCard::PresetHoverCard(ModeType type, QWidget* parent) : WidgetBase(parent)
{
    setFixedWidth(240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_text = new QLabel(ModeTypes::summary(type), this);
    // QLabel guesses the format by default; plain text keeps a summary with markup characters from
    // being rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}

QString PresetHoverCard::text() const
{
    return m_text->text();
}

const QList<ModeType>& VelmoPresetPicker::offeredPresets()
{
    // Built once, on first use, and returned by reference. The order here is the order in which
    // the options are handed to the panel.
    static const QList<ModeType> presets{ModeType::message, ModeType::voice, ModeType::email,
                                         ModeType::note,    ModeType::velm,  ModeType::custom};
    return presets;
}

bool VelmoPresetPicker::isRecommended(ModeType type)
{
    return type == ModeType::message;
}

VelmoPresetPicker::VelmoPresetPicker(Dependencies dependencies, Options options, std::optional<ModeType> selection,
                                     QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_options(std::move(options)), m_selection(selection),
      m_trigger(new PickerPressDragTrigger(this, m_dragState))
{
    registerModelPickerAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches it, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KitFocusRing::attach(this, m_options.customLabel ? VelmoPrimaryButtonStyle::kCornerRadius : 6);
    m_trigger->setParent(this);
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { openPanel(); };
    m_trigger->close = [this] { closePanel(); };
    m_trigger->select = [this](const QVariant& option) {
        // An option that does not hold a preset, such as an invalid one, chooses nothing.
        if (option.canConvert<ModeType>())
            choose(option.value<ModeType>());
    };
    m_trigger->onHover = [this](bool hovering) {
        m_hovering = hovering;
        update();
    };
    m_deps.notifications.addObserver(QString(notifications::windowDidMove), this,
                                     [this](const Notification&) { ++m_windowMoves; });
}

// Runs before the members are destroyed, so no panel is left with a drag state that no longer
// exists. Panels that have already deleted themselves read as null here.
VelmoPresetPicker::~VelmoPresetPicker()
{
    // A panel still closing or fading out reads the drag state this picker owns.
    for (const QPointer<Panel>& leaving : std::as_const(m_leavingPanels))
        delete leaving.data();
    delete m_panel.data();
}

void VelmoPresetPicker::setSelection(std::optional<ModeType> selection)
{
    // Two empty selections compare equal as well, so clearing twice signals once.
    if (selection == m_selection)
        return;
    m_selection = selection;
    // Without a labelWidth or custom label the size hint follows the preset's name, so the layout
    // has to ask for it again.
    updateGeometry();
    update();
    KitAccessibility::notify(this, QAccessible::ValueChanged);
    emit selectionChanged();
}

// Choosing the preset that is already selected still emits presetChosen, though selectionChanged
// stays silent. When the value does change, selectionChanged comes first, so a presetChosen
// listener sees the new selection.
void VelmoPresetPicker::choose(ModeType type)
{
    setSelection(type);
    emit presetChosen(type);
}

QString VelmoPresetPicker::labelText() const
{
    if (m_options.customLabel)
        return *m_options.customLabel;
    return m_selection ? ModeTypes::displayName(*m_selection) : tr("Select a preset");
}

bool VelmoPresetPicker::isOpen() const
{
    return m_panel && m_panel->isVisible() && !m_panel->isClosing();
}

QSize VelmoPresetPicker::sizeHint() const
{
    QSizeF size;
    if (m_options.customLabel) {
        const QFontMetricsF metrics(labelFont());
        // Text 88.3 wide and 16 high gives 89 + 14 = 103 by 16 + 6 = 22. paintEvent repeats this
        // sum for the plate, so the two must change together.
        size = QSizeF(std::ceil(metrics.horizontalAdvance(labelText())) + 2 * kCustomPaddingH,
                      std::ceil(metrics.height()) + 2 * kCustomPaddingV);
    } else {
        size = PickerButtonLook::labelSize(labelText());
    }
    // Overrides the measured width for both kinds of label; the height still comes from the text.
    if (m_options.labelWidth)
        size.setWidth(*m_options.labelWidth);
    return size.toSize();
}

void VelmoPresetPicker::openPanel()
{
    if (m_panel) {
        m_leavingPanels.append(m_panel);
        m_panel->close();
    }
    m_leavingPanels.removeAll(nullptr);
    m_dragState.reset();
    // Built from the id and the window moves counted so far, for example "preset-3" after three
    // moves. Two openings without a move between them share a name.
    const QString identifier = m_options.id + QLatin1Char('-') + QString::number(m_windowMoves);

    VelmoPickerPanel::Setup setup;
    setup.rows.options = pickerOptions(offeredPresets());
    setup.rows.row = paintPresetRow;
    setup.rows.rowContentHeight = kTileSize;
    setup.rows.accessibleText = [](const QVariant& option) { return ModeTypes::displayName(option.value<ModeType>()); };
    // The card is created without a parent, so whoever requests it has to take ownership.
    setup.rows.rowTooltipContent = [](const QVariant& option) -> QWidget* {
        return new PresetHoverCard(option.value<ModeType>());
    };
    // No selection is passed as an invalid QVariant, not as some default preset.
    setup.selection = m_selection ? QVariant::fromValue(*m_selection) : QVariant();
    setup.ownerID = identifier;
    setup.panelWidth = m_options.panelWidth;
    setup.panelHeight = m_options.panelHeight;
    setup.shadowRadius = m_options.shadowRadius;
    // The view can outlast the picker's interest in it, so its callbacks hold a weak pointer and
    // do nothing once the picker is gone.
    QPointer<VelmoPresetPicker> self(this);
    auto* view = new VelmoPickerPanel(
        std::move(setup), m_dragState,
        [self](const QVariant& option) {
            if (self)
                self->choose(option.value<ModeType>());
        },
        [self] {
            if (self)
                self->closePanel();
        });
    view->setPalette(palette());
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, view, environment);
    // The panel is its own context object here, so it still cleans itself up after the picker has
    // let go of it.
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    panel->setObjectName(identifier);
    panel->setDismissesAnimated(true);
    m_panel = panel;
    m_panelView = view;
    if (!panel->ownerWindow())
        return; // created and named, never shown
    const qreal margin = 2 * m_options.shadowRadius;
    const QRectF button{mapToGlobal(QPointF()), QSizeF(size())};
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    panel->showAt(
        PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), margin, margin, m_options.panelVerticalGap));
    // Repaints the button so that it shows its open look, which paintEvent takes from isOpen().
    update();
}

void VelmoPresetPicker::closePanel()
{
    if (m_panel) {
        m_leavingPanels.append(m_panel);
        m_panel->dismissAnimated(Qt::TopEdge, Panel::kExitDuration);
    }
    // Forgotten at once though the animation is still running: the button repaints as closed, and
    // the next opening starts with a new panel.
    m_panel = nullptr;
    m_panelView = nullptr;
    update();
}

void VelmoPresetPicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
        // A matching key is consumed even when it opens nothing, so it does not travel on to a
        // parent widget.
        if (isEnabled() && !isOpen())
            openPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoPresetPicker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void VelmoPresetPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    if (!m_options.customLabel) {
        const PickerButtonLook look{m_options.labelStyleOn, m_hovering, isOpen(), isEnabled()};
        look.paint(painter, QRectF(rect()), labelText(), scheme);
        return;
    }
    // The custom label: white text on the primary blue.
    const QFontMetricsF metrics(labelFont());
    const QSizeF size(std::ceil(metrics.horizontalAdvance(labelText())) + 2 * kCustomPaddingH,
                      std::ceil(metrics.height()) + 2 * kCustomPaddingV);
    // The plate keeps its text size and is centred when the widget is wider: with a labelWidth of
    // 160 a plate 103 wide starts at 28.5.
    const QRectF plate(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.fillPath(continuousRoundedRect(plate, VelmoPrimaryButtonStyle::kCornerRadius),
                     VelmoPrimaryButtonStyle::kBlue);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, labelText());
}

Panel* VelmoPresetPicker::panel() const
{
    return m_panel.data();
}

VelmoPickerPanel* VelmoPresetPicker::panelView() const
{
    return m_panelView.data();
}

} // namespace velm

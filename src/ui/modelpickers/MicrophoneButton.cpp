/*
 * Shows a round button with the current input device's symbol and name, and opens a menu panel
 * under it. Hovering and the panel's opening and closing feed m_state, whose changed signal brings
 * name and circle up to date through updateLook(). The press-and-drag trigger calls back into
 * open(), close() and select() and works on the row frames kept in m_drag, which have to be
 * registered again when the rows change. A choice goes to the menu model, and refresh() reads the
 * result back.
 */
#include "ui/modelpickers/MicrophoneButton.h"

#include "shell/StatusMenuSources.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/modelpickers/ComboPickerAccessible.h"
#include "ui/modelpickers/InputDeviceMenuFrames.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/recording/InputDeviceMenuModel.h"
#include "ui/recording/InputDeviceMenuView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace velm {

MicrophoneButton::MicrophoneButton(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_state(dependencies.scheduler)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Mouse events pass through the label to the widget beneath it, so the name takes no press of
    // its own.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The circle keeps its place while the name comes and goes.
    QSizePolicy keepRoom = m_name->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_name->setSizePolicy(keepRoom);
    row->addWidget(m_name);
    m_circle = new GlassCircleButton(QStringLiteral("headphones"), this);
    m_circle->setFixedSize(28, 28);
    m_circle->setIconSize(13);
    row->addWidget(m_circle);

    registerModelPickerAccessibility();
    m_trigger = new PickerPressDragTrigger(m_circle, m_drag);
    m_trigger->setParent(this);
    // Asked for at the time of use, because each opening makes a new panel; between openings the
    // answer is null.
    m_trigger->panel = [this] { return m_panel.data(); };
    m_trigger->open = [this] { open(); };
    m_trigger->close = [this] { close(); };
    m_trigger->select = [this](const QVariant& option) { select(option); };

    connect(m_circle, &GlassCircleButton::hoveredChanged, &m_state, &MicrophoneButtonState::setHovered);
    connect(&m_state, &MicrophoneButtonState::changed, this, &MicrophoneButton::updateLook);
    connect(&m_drag, &PickerDragState::highlightedOptionChanged, this, [this](const QVariant& option) {
        if (m_menuView)
            m_menuView->setDragHighlighted(option.isValid() ? std::optional<QString>(option.toString()) : std::nullopt);
    });
    refresh();
}

MicrophoneButton::~MicrophoneButton()
{
    // The panel is cut off first, so that nothing it emits while being deleted reaches a button
    // that is half gone.
    if (m_panel) {
        m_panel->disconnect(this);
        delete m_panel.data();
    }
}

Panel* MicrophoneButton::panel() const
{
    return m_panel.data();
}

InputDeviceMenuView* MicrophoneButton::menuView() const
{
    return m_menuView.data();
}

void MicrophoneButton::refresh()
{
    const InputDeviceButtonLabel label = m_deps.menu.buttonLabel();
    m_circle->setSystemImage(label.symbol);
    const QString name = m_deps.menu.devices().selectedDeviceDisplayName();
    m_name->setText(name);
    m_circle->setToolTip(name);
    m_circle->setAccessibleName(QCoreApplication::translate("MicrophoneButton", "Microphone: ") + name);
    // The view refreshes before its frames are read, or a drag would still work on the old rows.
    if (m_menuView) {
        m_menuView->refresh();
        registerRowFrames();
    }
    updateLook();
    KitAccessibility::notify(this, QAccessible::ValueChanged);
}

// m_circle is null until the constructor makes it, and it is made after m_name, so the one test
// covers both widgets that updateLook() uses.
void MicrophoneButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol's ink follows the appearance.
    if (event->type() == QEvent::PaletteChange && m_circle)
        updateLook();
}

// Name and emphasis part while lingering: after the menu closed the name stays, but without the
// pointer the circle already fades, in dark from white 0.9 to 0.75.
void MicrophoneButton::updateLook()
{
    m_name->setVisible(m_state.isNameShown());
    m_circle->setActive(m_state.isPanelOpen());
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const bool emphasized = m_state.isEmphasized();
    m_circle->setIconTint(dark ? whiteAt(emphasized ? 0.9 : 0.75) : blackAt(emphasized ? 0.7 : 0.55));
}

void MicrophoneButton::open()
{
    // An old panel goes before panelOpened() is called, because its closing runs panelClosed(),
    // which would otherwise mark the new opening as closed.
    close();
    m_drag.reset();
    m_state.panelOpened();

    auto* menu = new InputDeviceMenuView(m_deps.menu, [self = QPointer<MicrophoneButton>(this)] {
        if (self)
            self->close();
    });
    m_menuView = menu;
    PanelEnvironment& environment = m_deps.panelEnvironment ? *m_deps.panelEnvironment : PanelEnvironment::shared();
    auto* panel = new Panel(std::nullopt, false, menu, environment);
    panel->setObjectName(QString::fromLatin1(kPanelIdentifier));
    m_panel = panel;
    // A panel that reports its closing after a newer one took its place must not clear the newer
    // one's pointers or state. deleteLater() is needed because the panel is still emitting the
    // signal.
    connect(panel, &Panel::closed, this, [this, panel] {
        if (m_panel != panel)
            return;
        m_panel = nullptr;
        m_menuView = nullptr;
        panel->deleteLater();
        m_state.panelClosed();
    });
    if (!panel->ownerWindow())
        return; // identified but not shown; the next opening closes it
    const QRectF button(QPointF(m_circle->mapToGlobal(QPoint(0, 0))), QSizeF(m_circle->size()));
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    panel->showAt(
        PanelGeometry::pickerPanelTopLeft(button, QSizeF(panel->size()), 2 * kShadowRadius, 2 * kShadowRadius, kGap));
    registerRowFrames();
}

void MicrophoneButton::close()
{
    // Pointers and state are cleared by the closed handler set in open(), not here.
    if (m_panel)
        m_panel->close();
}

void MicrophoneButton::select(const QVariant& option)
{
    // The menu's rule: the system default when the device has just left,
    // and nothing when the default is already followed.
    m_deps.menu.choose(option.toString());
}

void MicrophoneButton::registerRowFrames()
{
    if (m_panel && m_menuView)
        m_drag.setRowFrames(inputDeviceMenuRowFrames(*m_menuView, *m_panel));
}

} // namespace velm

/*
 * Runs one toolbar popup from opening to disposal. The trigger's callbacks, toggle and the
 * content's signals all end in open or close, which build a fresh panel and content each time and
 * let the old one go. m_panel names the one panel the menu still holds and is cleared before that
 * panel is told to close, so panelClosed acts only when a held panel closes by itself. Panels that
 * were let go stay listed in m_leaving, because they still depend on the drag state owned here.
 */
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"

#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingMenuPlacement.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelGeometry.h"
#include "ui/pickers/PickerPressDragTrigger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velm {

MeetingToolbarMenu::MeetingToolbarMenu(QWidget* button, Placement placement, PanelEnvironment& environment,
                                       qreal visualMargin, QObject* parent)
    : QObject(parent), m_button(button), m_placement(placement), m_environment(environment),
      m_visualMargin(visualMargin), m_trigger(new PickerPressDragTrigger(button, m_dragState))
{
    m_trigger->panel = [this] { return panel(); };
    m_trigger->open = [this] { open(false); };
    m_trigger->close = [this] { close(); };
    // choose is read when the row is picked, not when the trigger is set up, so it may be assigned
    // after construction.
    m_trigger->select = [this](const QVariant& option) {
        if (choose)
            choose(option);
    };
    m_trigger->onHover = [this](bool hovered) { emit hoveredChanged(hovered); };
    m_trigger->onPressChange = [this](bool pressed) { emit pressedChanged(pressed); };
}

MeetingToolbarMenu::~MeetingToolbarMenu()
{
    // A panel still playing its exit reads the drag state this menu owns.
    for (const QPointer<Panel>& leaving : std::as_const(m_leaving))
        delete leaving.data();
    delete m_panel.data();
}

Panel* MeetingToolbarMenu::panel() const
{
    return m_panel.data();
}

QRectF MeetingToolbarMenu::buttonFrame() const
{
    if (!m_button)
        return {};
    // A 40 by 32 button with a margin of 4 gives a 32 by 24 shape at (4, 4), which is then moved
    // by the button's global origin.
    const QRectF local =
        QRectF(m_button->rect()).adjusted(m_visualMargin, m_visualMargin, -m_visualMargin, -m_visualMargin);
    return local.translated(QPointF(m_button->mapToGlobal(QPoint(0, 0))));
}

QPointF MeetingToolbarMenu::topLeftFor(QRectF button, QSizeF size, qreal inset) const
{
    if (m_placement == Placement::leadingEdge)
        return MeetingMenuPlacement::templateMenuTopLeft(button, inset);
    std::optional<QRectF> screen;
    // A screenArea that is set but answers nothing leaves screen empty; the button's own screen is
    // consulted only when no screenArea is set.
    if (screenArea) {
        screen = screenArea();
    } else if (m_button) {
        const QScreen* on = m_button->screen() ? m_button->screen() : QGuiApplication::primaryScreen();
        if (on)
            screen = QRectF(on->availableGeometry());
    }
    return MeetingMenuPlacement::actionsMenuTopLeft(button, size, inset, screen);
}

void MeetingToolbarMenu::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged(open);
}

// The panel is filed rather than dropped, so the destructor can still delete it if its exit
// outlasts the menu. Entries whose panel has already been destroyed read as null and are cleared
// out first.
void MeetingToolbarMenu::forget(Panel* panel)
{
    m_leaving.removeAll(nullptr);
    if (panel && !m_leaving.contains(panel))
        m_leaving.append(panel);
}

void MeetingToolbarMenu::open(bool fromKeyboard)
{
    if (canOpen && !canOpen())
        return;
    if (Panel* old = m_panel.data()) {
        // A panel still held is replaced without its exit.
        m_panel = nullptr;
        m_content = nullptr;
        forget(old);
        // m_panel is already null here, so panelClosed ignores this closing and m_open stays true:
        // replacing a panel emits no openChanged(false).
        old->close();
    }
    // Must come before makeContent, which builds the new rows on this same state.
    m_dragState.reset();
    if (aboutToOpen)
        aboutToOpen();
    if (!makeContent || !m_button)
        return;
    MeetingMenuContent* content = makeContent(m_dragState);
    content->setPalette(m_button->palette());
    QPointer<MeetingToolbarMenu> self(this);
    connect(content, &MeetingMenuContent::chosen, this, [self](const QVariant& option) {
        if (!self)
            return;
        if (self->choose)
            self->choose(option);
        // choose may have destroyed the menu, so the guard is tested again before closing.
        if (self)
            self->close();
    });
    connect(content, &MeetingMenuContent::dismissRequested, this, &MeetingToolbarMenu::close);
    // Listeners hear openChanged(true) before the new panel exists, so panel() is still null for
    // them at that moment.
    setOpen(true);
    auto* panel = new Panel(std::nullopt, false, content, m_environment);
    panel->setObjectName(QStringLiteral("MeetingToolbarMenu"));
    panel->setDismissesAnimated(true);
    panel->setSwallowsDismissalClicks(true);
    connect(panel, &Panel::closed, this, [this, panel] { panelClosed(panel); });
    connect(panel, &Panel::closed, panel, &QObject::deleteLater);
    m_panel = panel;
    m_content = content;
    // Without an owner window the panel is held but never shown: the next
    // press finds it hidden and opens a fresh one.
    if (!panel->ownerWindow())
        return;
    const QRectF button = buttonFrame();
    panel->setExcludeFrame(PanelGeometry::pickerExcludeFrame(button));
    // The position depends on the panel's size and inset, so it is worked out only once the panel
    // holds its content.
    panel->showAt(topLeftFor(button, QSizeF(panel->size()), panel->visibleContentInset()));
    if (fromKeyboard)
        content->focusFirst();
}

void MeetingToolbarMenu::close()
{
    // Runs even when no panel is held, so the open flag cannot outlive the panel. Clearing the
    // pointers next makes the closed signal that follows a no-op in panelClosed.
    setOpen(false);
    Panel* panel = m_panel.data();
    m_panel = nullptr;
    m_content = nullptr;
    if (!panel)
        return;
    forget(panel);
    if (panel->dismissesAnimated())
        panel->dismissAnimated(Qt::TopEdge, Panel::kExitDuration);
    else
        panel->close();
}

void MeetingToolbarMenu::panelClosed(Panel* panel)
{
    // Only the held panel's own closing clears the menu; a replaced or
    // leaving one has already been let go.
    if (panel != m_panel.data())
        return;
    m_panel = nullptr;
    m_content = nullptr;
    setOpen(false);
}

void MeetingToolbarMenu::toggle()
{
    // A panel that is held but hidden, or already closing, counts as closed and is replaced by a
    // new one. Opening this way focuses the first row.
    if (m_panel && m_panel->isVisible() && !m_panel->isClosing())
        close();
    else
        open(true);
}

void MeetingToolbarMenu::setEnabled(bool enabled)
{
    m_trigger->enabled = enabled;
}

} // namespace velm

/*
 * Shows a section of coding-agent programs, one row per program found, where a plugin can be
 * installed, updated or have its install cancelled. The section makes its rows anew only when the
 * list of found programs changes; otherwise each row listens to its own agent and switches its
 * controls. The section hears the same signals and gathers them into one delayed rebuild. Coming
 * on screen, or a plugin-installed notification while visible, makes it refresh the agents first
 * and then rebuild.
 */
#include "ui/settings/general/AgentPluginRows.h"

#include "agent/AgentPlugin.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/SeenAnimationGate.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/general/SecondaryTextLabel.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

QPushButton* agentRowButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    SecondaryButtonStyle::apply(button);
    return button;
}

/// The agent's tile with a drawn mark, where no logo is bundled.
class AgentLetterTile final : public WidgetBase {
public:
    AgentLetterTile(QString name, QWidget* parent) : WidgetBase(parent), m_name(std::move(name)) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint, so the tile takes on a changed palette. The mark below is inset by 4
        // on each side, which leaves 12 by 12 of the 20 by 20 tile.
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? whiteAt(0.15) : blackAt(0.08));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        // A drawn mark (a terminal, where agents run), not the name's letter.
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4), QStringLiteral("terminal.fill"),
                           palette().color(QPalette::WindowText));
    }

private:
    QString m_name;
};

} // namespace

// A button drawn as a turning ring with a cross in it; clicking it is how an install is cancelled.
AgentInstallSpinner::AgentInstallSpinner(QWidget* parent) : ButtonBase(parent), m_turn(new QVariantAnimation(this))
{
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Click to cancel install"));
    setAccessibleName(tr("Cancel install"));
    // One full turn a second, repeated without end. 0 and 360 are the same angle, so the restart
    // is not seen as a jump.
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Only the angle is kept here; update() asks for a repaint and paintEvent() draws the arc
        // from it.
        m_rotation = value.toReal();
        update();
    });
    // It turns only while it can be seen.
    new SeenAnimationGate(*m_turn, *this);
}

void AgentInstallSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor track = dark ? whiteAt(0.2) : blackAt(0.15);
    const QColor fill = dark ? whiteAt(0.08) : blackAt(0.06);
    const QColor arc = dark ? whiteAt(0.6) : blackAt(0.5);
    const QColor cross = dark ? whiteAt(0.7) : blackAt(0.5);
    // Half of the 1.5 wide pen falls outside the path, so the ring is drawn in by 0.75 to keep it
    // from being cut off at the widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(track, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal innerRadius = 15.27 / 2;
    painter.drawEllipse(QRectF(rect()).center(), innerRadius, innerRadius);
    painter.setPen(QPen(arc, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Clockwise from the top, 30 % of the outline.
    painter.drawArc(outer, int((90 - m_rotation) * 16), -int(0.3 * 360 * 16));
    SymbolIcons::paint(painter, QRectF(rect()).adjusted(7, 7, -7, -7), QStringLiteral("xmark"), cross);
}

// Makes all the controls once and leaves it to follow() to show those that fit the agent's state.
// The row keeps a reference, so the agent must outlive it.
AgentPluginRow::AgentPluginRow(AgentPlugin& agent, QWidget* parent) : WidgetBase(parent), m_agent(agent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new AgentLetterTile(agent.name(), this));
    line->addWidget(new QLabel(agent.name(), this));
    m_error = new SecondaryTextLabel(QString(), this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(m_error, 1);
    line->addStretch(1);
    m_installed = new SecondaryTextLabel(tr("Installed"), this);
    QFont small = m_installed->font();
    small.setPixelSize(11);
    m_installed->setFont(small);
    m_error->setFont(small);
    m_unavailable = new SecondaryTextLabel(tr("Not available on Linux"), this);
    m_unavailable->setFont(small);
    line->addWidget(m_unavailable);
    m_update = agentRowButton(tr("Update"), this);
    m_install = agentRowButton(tr("Install"), this);
    m_spinner = new AgentInstallSpinner(this);
    for (QWidget* control : {static_cast<QWidget*>(m_installed), static_cast<QWidget*>(m_update),
                             static_cast<QWidget*>(m_install), static_cast<QWidget*>(m_spinner)})
        line->addWidget(control);
    m_install->setAccessibleName(tr("Install the %1 plugin").arg(agent.name()));
    m_update->setAccessibleName(tr("Update the %1 plugin").arg(agent.name()));
    // "Update" runs exactly the same install as "Install".
    connect(m_install, &QPushButton::clicked, &agent, &AgentPlugin::install);
    connect(m_update, &QPushButton::clicked, &agent, &AgentPlugin::install);
    connect(m_spinner, &QAbstractButton::clicked, this, &AgentPluginRow::cancel);
    connect(&agent, &AgentPlugin::changed, this, &AgentPluginRow::follow);
    // Sets the first state, as no change has been reported to this row yet.
    follow();
}

// A running install overrides all else and leaves only the spinner. Otherwise an installed plugin
// shows "Installed", with "Update" beside it if there is one and it can be installed. A plugin not
// installed shows either the install button or the note that it is unavailable, never both.
void AgentPluginRow::follow()
{
    const bool installing = m_agent.isInstalling();
    const bool installed = !installing && m_agent.pluginInstalled();
    m_spinner->setVisible(installing);
    m_installed->setVisible(installed);
    m_update->setVisible(installed && m_agent.installAvailable() && m_agent.hasUpdate());
    m_install->setVisible(!installing && !installed && m_agent.installAvailable());
    m_unavailable->setVisible(!installing && !installed && !m_agent.installAvailable());
    // An error from an earlier attempt is hidden while a new one runs, and the agent is asked
    // again once that has ended.
    const QString error = installing ? QString() : m_agent.installError();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

void AgentPluginRow::cancel()
{
    // Without a running process there is nothing to stop, for instance when the click comes just
    // as the install ends. The row's look is not changed here; it follows the agent's next change
    // signal.
    const auto pid = m_agent.runningProcessId();
    if (!pid)
        return;
    logMessage(QStringLiteral("AgentPlugin: cancelling %1 install (pid %2)").arg(m_agent.id()).arg(*pid));
    m_agent.cancelInstall();
}

// The installer is kept by reference and must outlive the section. Rows are not made here directly
// but by the rebuild() at the end, from what the agents already know.
AgentPluginSection::AgentPluginSection(AgentPluginInstaller& installer, NotificationCenter& bus, QWidget* parent)
    : WidgetBase(parent), m_installer(installer)
{
    setObjectName(QStringLiteral("AgentPluginSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    auto* heading = new QWidget(this);
    m_heading = heading;
    auto* headingLine = new QHBoxLayout(heading);
    headingLine->setContentsMargins(0, 0, 0, 0);
    headingLine->setSpacing(6);
    auto* title = new QLabel(tr("Agent Plugins"), heading);
    QFont font = title->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    title->setFont(font);
    headingLine->addWidget(title);
    headingLine->addWidget(new InfoButton(tr("Install the Velmorandine plugin for your agent harness to be notified in "
                                             "Velmorandine when the agent needs your input."),
                                          300, std::nullopt, heading));
    headingLine->addStretch(1);
    column->addWidget(heading);
    m_card = new SettingsCard(18, std::nullopt, this);
    column->addWidget(m_card);
    for (AgentPlugin* agent : m_installer.agents())
        connect(agent, &AgentPlugin::changed, this, [this] {
            // A program found or gone changes the rows; wait for the burst to end.
            if (std::exchange(m_rebuildQueued, true))
                return;
            // A zero timer fires once control is back in the event loop, so three changes in a row
            // give one rebuild. It also keeps rebuild() from deleting a row while that row is
            // still handling the same signal.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the rebuild, so that a change reported during it can queue
                // another one.
                m_rebuildQueued = false;
                rebuild();
            });
        });
    bus.addObserver(QString(notifications::agentPluginInstalled), this, [this](const Notification&) {
        // A hidden section can skip this, because showEvent() refreshes everything when it next
        // appears.
        if (isVisible())
            refreshAgents();
    });
    rebuild();
}

void AgentPluginSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshAgents();
}

// Rebuilds at once instead of waiting for the queued call. If the agents' signals have queued one
// as well, it finds the same list and leaves the rows alone.
void AgentPluginSection::refreshAgents()
{
    for (AgentPlugin* agent : m_installer.agents())
        agent->refresh();
    rebuild();
}

// Compares the agents whose program is found with those that have rows, and replaces the rows only
// if the two lists differ in content or order. Unchanged rows are kept, as they follow their
// agents themselves.
void AgentPluginSection::rebuild()
{
    QList<AgentPlugin*> visible;
    for (AgentPlugin* agent : m_installer.agents())
        if (agent->cliInstalled())
            visible << agent;
    QList<AgentPlugin*> shown;
    for (AgentPluginRow* row : std::as_const(m_rows))
        shown << &row->agent();
    if (shown != visible) {
        // qDeleteAll() frees the widgets but leaves the pointers in the lists, so both lists must
        // be cleared before they are filled again.
        qDeleteAll(m_rows);
        qDeleteAll(m_dividers);
        m_rows.clear();
        m_dividers.clear();
        for (AgentPlugin* agent : visible) {
            // A line goes before every row but the first: three agents give two dividers.
            if (!m_rows.isEmpty()) {
                auto* divider = new ConfigurationDivider(m_card);
                m_card->rows()->addWidget(divider);
                m_dividers << divider;
            }
            auto* row = new AgentPluginRow(*agent, m_card);
            row->setObjectName(QStringLiteral("AgentPluginRow-") + agent->id());
            m_card->rows()->addWidget(row);
            m_rows << row;
        }
    }
    // No agent program: no heading and no card. The section itself stays,
    // empty, so that it sees the page come on screen and refreshes.
    m_heading->setVisible(!visible.isEmpty());
    m_card->setVisible(!visible.isEmpty());
    // The top gap goes as well when no program is found, so the empty section adds no height of
    // its own.
    layout()->setContentsMargins(0, visible.isEmpty() ? 0 : 8, 0, 0);
}

// Tells whether there are rows, not whether the widget is on screen, so it can be true before the
// page is first shown.
bool AgentPluginSection::isSectionShown() const
{
    return !m_rows.isEmpty();
}

} // namespace velm

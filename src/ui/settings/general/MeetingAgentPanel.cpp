/*
 * Shows one row per client that AgentPanelController lists as visible and keeps every row in step
 * with it. State flows one way: the controller's changed signal runs the panel's follow, which
 * rebuilds the rows only if the list of clients differs and then lets each row read its own state
 * again. Clicks on a star or a switch go back to the controller as requests. The rows keep no copy
 * of the controller's answers, only whether they are hovered and whether they are being updated.
 */
#include "ui/settings/general/MeetingAgentPanel.h"

#include "agent/AgentPanelController.h"
#include "ui/content/AgentLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/KitColors.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/general/SecondaryTextLabel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The small turning arc beside a row the manager works on.
class BusySpinner final : public WidgetBase {
public:
    explicit BusySpinner(QWidget* parent) : WidgetBase(parent), m_turn(new QVariantAnimation(this))
    {
        setFixedSize(14, 14);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(900);
        // A loop count of -1 turns without end; the animation is a child of the spinner and goes
        // away with it.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_rotation = value.toReal();
            update();
        });
        m_turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        painter.setPen(QPen(dark ? whiteAt(0.6) : blackAt(0.5), 1.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 90 minus the rotation puts the start at twelve o'clock and moves it
        // clockwise: at a rotation of 90 it is at three o'clock. The negative span draws 0.7 of
        // the circle, 252 degrees, clockwise from there. The inset of 1.5 keeps the pen's width
        // inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), int((90 - m_rotation) * 16), -int(0.7 * 360 * 16));
    }

private:
    QVariantAnimation* m_turn;
    qreal m_rotation = 0;
};

QLabel* smallSecondary(QWidget* parent)
{
    auto* label = new SecondaryTextLabel(QString(), parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

} // namespace

MeetingAgentRow::MeetingAgentRow(AgentPanelController& panel, AgentMCPClient client, QWidget* parent)
    : WidgetBase(parent), m_panel(panel), m_client(client)
{
    const QString name = QLatin1String(AgentMCPManager::info(client).displayName);
    setObjectName(QStringLiteral("MeetingAgentRow-") + QLatin1String(AgentMCPManager::info(client).rawValue));
    setMinimumHeight(28);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    auto* logo = new AgentLogo(MeetingAgentPanel::logoKey(client), this);
    logo->setFixedSize(18, 18);
    line->addWidget(logo);
    line->addWidget(new QLabel(name, this));
    line->addStretch(1);
    m_notice = smallSecondary(this);
    line->addWidget(m_notice);
    m_progress = new QWidget(this);
    auto* progressLine = new QHBoxLayout(m_progress);
    progressLine->setContentsMargins(0, 0, 0, 0);
    progressLine->setSpacing(6);
    m_progressText = smallSecondary(m_progress);
    m_progressText->setText(tr("Installing Velmorandine CLI…"));
    progressLine->addWidget(m_progressText);
    progressLine->addWidget(new BusySpinner(m_progress));
    line->addWidget(m_progress);
    m_star = new FavoriteStarButton(this);
    m_star->setFixedSize(22, 22);
    line->addWidget(m_star);
    m_toggle = new ConfigurationToggle(false, this);
    m_toggle->setAccessibleName(name);
    line->addWidget(m_toggle);
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_panel.makeDefault(m_client); });
    // Only a change made by the user may reach the controller. The flag stops a signal caused by
    // follow setting the switch, and the comparison drops a value the controller already has.
    connect(m_toggle, &ConfigurationToggle::toggled, this, [this](bool on) {
        if (!m_following && on != m_panel.isOn(m_client))
            m_panel.setToggle(m_client, on);
    });
    follow();
}

// Reads the whole row from the controller again, so it can be called at any time and any number of
// times. Hovering calls it too, because the star's visibility depends on both.
void MeetingAgentRow::follow()
{
    m_following = true;
    m_toggle->setValue(m_panel.isOn(m_client));
    m_following = false;
    const auto notice = m_panel.rowNotice();
    // The controller holds one notice for the whole panel; the row shows it only if it names this
    // row's client, and otherwise clears its text.
    const bool hasNotice = notice && notice->client == m_client;
    m_notice->setText(hasNotice ? notice->text : QString());
    m_notice->setVisible(hasNotice);
    const bool busy = m_panel.busyIndicator() == m_client;
    m_progress->setVisible(busy);
    // The text needs both conditions, so a busy row without a CLI installation shows the spinner
    // alone.
    m_progressText->setVisible(busy && m_panel.showsInstallingCLI());
    const bool isDefault = m_panel.effectiveDefaultAgent() == m_client;
    m_star->setFavorite(isDefault);
    m_star->setToolTip(m_panel.starToolTip(m_client));
    m_star->setAccessibleName(m_panel.starToolTip(m_client));
    // With a choice to make, the star keeps its room so the switches line up,
    // and shows on a row that is on when hovered or the default.
    QSizePolicy policy = m_star->sizePolicy();
    policy.setRetainSizeWhenHidden(m_panel.showsStars());
    m_star->setSizePolicy(policy);
    // A row that is off shows no star, even when hovered. With stars in use, a row that is on but
    // not the default shows its star only under the pointer.
    m_star->setVisible(m_panel.showsStars() && m_panel.isOn(m_client) && (m_hovered || isDefault));
}

void MeetingAgentRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The flag has to change before follow runs, since follow reads it to decide on the star.
    m_hovered = true;
    follow();
}

void MeetingAgentRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    follow();
}

MeetingAgentPanel::MeetingAgentPanel(AgentPanelController& panel, QWidget* parent) : WidgetBase(parent), m_panel(panel)
{
    setObjectName(QStringLiteral("MeetingAgentPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(rows);
    m_empty = smallSecondary(this);
    m_empty->setText(tr("No supported agents found on this computer."));
    column->addWidget(m_empty);
    m_footerDivider = new ConfigurationDivider(this);
    column->addWidget(m_footerDivider);
    m_footer = smallSecondary(this);
    m_footer->setWordWrap(true);
    column->addWidget(m_footer);
    // This connection is the panel's only route for later updates; the call below fills in the
    // first state, as no signal has come yet.
    connect(&m_panel, &AgentPanelController::changed, this, &MeetingAgentPanel::follow);
    follow();
}

// The key names a logo and need not match the client's own name, as the second and third cases
// show. A value outside the enumerators gives a null string.
QString MeetingAgentPanel::logoKey(AgentMCPClient client)
{
    switch (client) {
    case AgentMCPClient::grokBot:
        return QStringLiteral("grok-bot");
    case AgentMCPClient::claudeDesktop:
        return QStringLiteral("claude-code");
    case AgentMCPClient::codex:
        return QStringLiteral("chatgpt");
    case AgentMCPClient::cursor:
        return QStringLiteral("cursor");
    }
    return {};
}

// Runs each time the panel is shown, not just the first time, so the controller hears of every
// return to the screen.
void MeetingAgentPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_panel.appeared();
}

void MeetingAgentPanel::follow()
{
    const QList<AgentMCPClient> visible = m_panel.visibleClients();
    QList<AgentMCPClient> shown;
    for (MeetingAgentRow* row : std::as_const(m_rows))
        shown << row->client();
    // The comparison covers order as well as content, so a mere reordering also rebuilds the list.
    // While the lists are equal the row widgets stay, and with them their hover state.
    if (shown != visible) {
        qDeleteAll(m_rows);
        qDeleteAll(m_dividers);
        m_rows.clear();
        m_dividers.clear();
        for (AgentMCPClient client : visible) {
            // A divider goes before every row but the first, so three rows get two dividers.
            // Dividers are kept in a list of their own so that they can be deleted together with
            // the rows.
            if (!m_rows.isEmpty()) {
                auto* divider = new ConfigurationDivider(this);
                m_rowsLayout->addWidget(divider);
                m_dividers << divider;
            }
            auto* row = new MeetingAgentRow(m_panel, client, this);
            m_rowsLayout->addWidget(row);
            m_rows << row;
        }
    }
    for (MeetingAgentRow* row : std::as_const(m_rows))
        row->follow();
    m_empty->setVisible(visible.isEmpty());
    const QString message = m_panel.outcomeMessage();
    m_footer->setText(message);
    // The divider belongs to the footer: both are hidden while there is no message, so no stray
    // line is left under the rows.
    m_footer->setVisible(!message.isEmpty());
    m_footerDivider->setVisible(!message.isEmpty());
}

} // namespace velm

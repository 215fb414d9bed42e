/*
 * Shows the agents that can read meetings and, beneath them, a button that copies a setup prompt
 * for any other agent. A press goes through copySetupPrompt, which builds the prompt from the
 * stored install command, puts it on the clipboard and marks the view as copied; the local button
 * class then fades its icon to a check mark. A timed callback takes the same path back through
 * setCopied. That callback is handed to an outside scheduler, so it reaches the view only while
 * m_alive is still held and true.
 */
#include "ui/meeting/settings/MeetingAgentsConfigurationView.h"

#include "agent/AgentPanelController.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/settings/SettingsCard.h"
#include "ui/settings/general/MeetingAgentPanel.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// "Copy setup prompt" with its icon: the document symbol, which gives way
/// to a check mark while the copy is fresh. The whole label takes clicks.
class SetupPromptCopyButton final : public ButtonBase {
public:
    explicit SetupPromptCopyButton(QWidget* parent) : ButtonBase(parent)
    {
        // tr is called through the view because this class declares no Q_OBJECT and so has no
        // translation context of its own.
        setText(MeetingAgentsConfigurationView::tr("Copy setup prompt"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QFont medium = font();
        medium.setPixelSize(11);
        medium.setWeight(QFont::Medium);
        setFont(medium);
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(150);
        m_animation->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1.0));
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_checked = value.toReal();
            update();
        });
    }

    // Moves the icon towards the check mark or back. The run starts at m_checked, wherever the
    // last one left it, so a reset that comes with the mark at 0.6 fades from 0.6 to 0 without a
    // jump. A hidden button takes its end state at once.
    void setCopied(bool copied)
    {
        const qreal target = copied ? 1 : 0;
        m_animation->stop();
        if (!isVisible()) {
            m_checked = target;
            update();
            return;
        }
        m_animation->setStartValue(m_checked);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    /// How far the check mark has replaced the document symbol (0 to 1).
    qreal checkAmount() const { return m_checked; }

    QSize sizeHint() const override
    {
        // Text, a gap of 3, the 12-pixel icon and 2 spare. paintEvent places the icon by the same
        // figures, so a change to one has to be made in the other or the icon is cut off.
        return QSize(fontMetrics().horizontalAdvance(text()) + 3 + 12 + 2, std::max(16, fontMetrics().height() + 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        painter.setPen(primary);
        painter.setFont(font());
        const int textWidth = fontMetrics().horizontalAdvance(text());
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QRectF icon(textWidth + 3, (height() - 12) / 2.0, 12, 12);
        // Paints one of the two symbols at its share of the fade, shrinking as it goes: fully
        // shown it is 10 pixels across, at 0.5 the inset is 1 and it is 8. The shares add up to 1,
        // so one symbol leaves as the other comes, and a share of 0.01 or less is not painted.
        auto symbol = [&](const QString& name, qreal shown) {
            if (shown <= 0.01)
                return;
            painter.save();
            painter.setOpacity(shown);
            const qreal inset = (1 - shown) * 2;
            SymbolIcons::paint(painter, icon.adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1), name, primary);
            painter.restore();
        };
        symbol(QStringLiteral("doc.on.doc"), 1 - m_checked);
        symbol(QStringLiteral("checkmark"), m_checked);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }

private:
    QVariantAnimation* m_animation;
    qreal m_checked = 0;
};

} // namespace

// m_controller is built from m_deps, which is declared before it and so initialised first. The
// panel made below is in turn given the controller by reference.
MeetingAgentsConfigurationView::MeetingAgentsConfigurationView(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies),
      m_controller(std::make_unique<AgentPanelController>(m_deps.agents, m_deps.defaults))
{
    setObjectName(QStringLiteral("MeetingAgentsConfigurationView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_group = new SettingsGroup(tr("Agents"), tr("Connect an agent to ask questions about your meetings."), this);
    m_group->setObjectName(QStringLiteral("MeetingAgentsGroup"));
    m_panel = new MeetingAgentPanel(*m_controller, m_group->card());
    m_group->rows()->addWidget(m_panel);
    column->addWidget(m_group);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(4);
    auto* question = new QLabel(tr("Don't see your agent?"), this);
    QFont small = question->font();
    small.setPixelSize(11);
    question->setFont(small);
    question->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(question, 0, Qt::AlignVCenter);
    auto* copy = new SetupPromptCopyButton(this);
    copy->setObjectName(QStringLiteral("MeetingAgentsCopySetupPrompt"));
    copy->setAccessibleName(tr("Copy setup prompt"));
    copy->setToolTip(tr("Paste this prompt into your agent to set up access to your Velmorandine meetings."));
    connect(copy, &QAbstractButton::clicked, this, &MeetingAgentsConfigurationView::copySetupPrompt);
    m_copy = copy;
    line->addWidget(copy, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addLayout(line);
}

MeetingAgentsConfigurationView::~MeetingAgentsConfigurationView()
{
    *m_alive = false;
}

// Reads the command afresh on each call, so the copy follows the setting as it is now. Trimming
// makes a value of blanks empty, which the overload below takes as no command to offer.
QString MeetingAgentsConfigurationView::setupPrompt() const
{
    return setupPrompt(m_deps.defaults.stringValue(QString::fromLatin1(kInstallCommandKey)).trimmed());
}

void MeetingAgentsConfigurationView::copySetupPrompt()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(setupPrompt());
    setCopied(true);
    // Each press times its own reset; a later press does not move an
    // earlier one.
    m_deps.delays.schedule(kCopiedSeconds, [this, alive = std::weak_ptr<bool>(m_alive)] {
        // The scheduler may still hold this callback after the view is gone. m_alive is then
        // released, lock gives null and the view is not touched; the flag also covers the
        // destruction itself, when m_alive still exists but already holds false.
        if (auto living = alive.lock(); living && *living)
            setCopied(false);
    });
}

// Keeps m_copied, the button and the signal in step, and does nothing when the state is already
// right. Presses at 0 s and 1.5 s each schedule a reset: the one at 2 s clears the mark, and the
// one at 3.5 s finds m_copied false and returns without a second signal.
void MeetingAgentsConfigurationView::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    // The cast holds because the constructor stores nothing else in m_copy. m_copied is already
    // written by now, so a listener to the signal below reads the new state from
    // copiedSetupPrompt.
    static_cast<SetupPromptCopyButton*>(m_copy)->setCopied(copied);
    emit copiedSetupPromptChanged(copied);
}

// Joins three pieces: a fixed opening, the install step and a fixed rest. Only the install step
// varies: with no command it tells the agent that there is nothing to install and to fall back on
// notes; otherwise it gives the command on a line of its own, indented by two spaces.
QString MeetingAgentsConfigurationView::setupPrompt(const QString& installCommand)
{
    const QString install =
        installCommand.isEmpty()
            ? QStringLiteral("- If it is missing: the Velmorandine command-line program is not available for Linux, so "
                             "there is nothing to install. Tell me so, skip the rest of the CLI setup and use the "
                             "notes-only method below.\n")
            : QStringLiteral("- If it is missing, install it with the one-line install command:\n  ") + installCommand +
                  QStringLiteral("\n");
    // Plain joining rather than arg() puts the command in as it stands, so a %1 in it is not taken
    // for a placeholder. The install step ends with a newline in both cases, since the next piece
    // begins straight away with its own bullet.
    return QStringLiteral(
               "Help me set up Velmorandine meetings with you so I can ask questions, find decisions and action "
               "items, and draft follow-ups. Complete the setup using the capabilities you really have, and create "
               "a reusable \"Velmorandine Meetings\" skill (or equivalent saved instructions) so future "
               "conversations can use it.\n"
               "\n"
               "First, choose the access method you can actually use:\n"
               "- If you already have a working Velmorandine meeting tool or connection, use it.\n"
               "- Otherwise, if you can run commands on my computer, follow the CLI setup below. A remote sandbox "
               "is not my computer and cannot reach my meetings.\n"
               "- If you cannot run commands on my computer but your application supports local MCP servers, help "
               "me install the command-line program on my computer and configure it as a stdio MCP server, using "
               "the program's absolute path and the argument `mcp`, in the configuration format your application "
               "supports.\n"
               "- If none of these is available, skip the CLI setup and work with notes I provide: I can open the "
               "meeting in Velmorandine, click Share and drag the summary note into this chat, or paste notes or a "
               "transcript. A saved skill alone gives you no access to my local meetings.\n"
               "\n"
               "CLI setup (only for access to my computer):\n"
               "- Look for an existing `velmorandine` executable on PATH and in ~/.local/bin and /usr/local/bin.\n") +
           install +
           QStringLiteral(
               "- If the program is not on PATH, use its absolute path.\n"
               "- Read `velmorandine --help` and `velmorandine meetings --help`.\n"
               "- Find meetings with `velmorandine meetings search \"<query>\" --json`.\n"
               "- Read one with `velmorandine meetings read <meeting-id> --json`; add `--transcript` for exact "
               "quotes, speaker attribution or details missing from the summary.\n"
               "- Use the meeting identifiers the program returns.\n"
               "\n"
               "Save reusable instructions for the access method you chose:\n"
               "Create the \"Velmorandine Meetings\" skill in your user-level skill location, or equivalent custom "
               "agent or project instructions. Include the working connection or the resolved program path and "
               "commands, and the meeting guidance below. Keep any existing instructions. If you cannot save it, "
               "give me the text and explain how to save it, or use it in this conversation.\n"
               "\n"
               "Meeting guidance to save:\n"
               "- Find meetings by title, date, participant or topic; ask me when a match is ambiguous.\n"
               "- Read the relevant meeting before answering: the summary first, the transcript when needed. For "
               "notes I upload, use only what was given.\n"
               "- Ground answers in the meeting content: name the meeting's title and date, and speakers or "
               "timestamps when available. Keep decisions, proposals and open questions apart. Never invent "
               "quotes, owners or deadlines.\n"
               "- Help with summaries, decisions, action items, follow-up drafts and comparisons across meetings. "
               "Draft messages, but do not send them unless I ask.\n"
               "\n"
               "Finally, verify the connection with a read-only meeting lookup when possible. Tell me what was "
               "configured, where the instructions were saved and what step remains. Do not claim access or a "
               "successful setup without checking. Then ask me which meeting I want to work with.");
}

} // namespace velm

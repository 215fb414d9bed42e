/*
 * Shows a modal card over its root widget in which the user picks the bot that meetings open in.
 * The manager holds the list of bots, the pinned bot and the flag that says whether the chooser
 * shows; the overlay follows its changed signal, creating the card when the flag rises and
 * deleting it when the flag falls. The card keeps a choice of its own, which reaches the manager
 * only on confirmation. Closing by any route just clears the flag.
 */
#include "ui/settings/general/GrokBotChooser.h"

#include "agent/AgentMCPManager.h"
#include "ui/content/AgentLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/kit/ThinScrollBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr int kCardWidth = 320;
constexpr qreal kCornerRadius = 34;

bool isDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

/// The card's own style sheet takes over its palette: the scheme is the window's.
bool isCardDark(const QWidget* card)
{
    return isDark(card->parentWidget() ? card->parentWidget() : card);
}

} // namespace

GrokBotChooserCard::GrokBotChooserCard(AgentMCPManager& manager, QWidget* parent) : WidgetBase(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("GrokBotChooserCard"));
    setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(16);
    auto* logo = new AgentLogo(QStringLiteral("grok-bot"), this);
    logo->setFixedSize(64, 64);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto* title = new QLabel(tr("Which bot should meetings open in?"), this);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBar(new ThinScrollBar(scroll)); // the card's own thin bar, no trough or arrows
    scroll->setWidgetResizable(true);
    // A row is 28 high with 2 between rows and 4 above and below the list: five rows need 156 and
    // fit, while a sixth makes it 186 and the list scrolls.
    scroll->setMaximumHeight(160);
    auto* listHolder = new QWidget(scroll);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(4, 4, 4, 4);
    m_list->setSpacing(2);
    scroll->setWidget(listHolder);
    column->addWidget(scroll);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_create = new QPushButton(tr("Create a bot"), this);
    m_confirm = new QPushButton(tr("Use This Bot"), this);
    m_create->setObjectName(QStringLiteral("GrokBotCreate"));
    for (QPushButton* button : {m_create, m_confirm}) {
        button->setFixedHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    m_confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: #0091FF; color: white; border: none; "
                       "border-radius: 14px; } QPushButton:disabled { background: rgba(0,145,255,128); }"));
    column->addLayout(buttons);
    auto* close = new MeetingModalCloseButton(this);
    // The close button lies outside the layout, so it is placed by hand, 10 pixels from the top
    // and right edges. The constant is used because the card has not been laid out yet; a button
    // 20 wide would land at x = 290.
    close->move(kCardWidth - close->sizeHint().width() - 10, 10);
    close->setAccessibleName(tr("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_manager.setShowsGrokBotChooser(false); });
    connect(m_create, &QPushButton::clicked, this, [this] { m_manager.createGrokBot(); });
    connect(m_confirm, &QPushButton::clicked, this, &GrokBotChooserCard::confirmChoice);
    // The pinned bot when it is listed, else the first one.
    const QList<GrokBot> bots = m_manager.grokBots();
    // With bots A and B listed, a pinned B is chosen, while a pinned C that is no longer listed
    // gives A. With no bots the choice stays empty and follow() disables the confirm button.
    const auto pinned = m_manager.grokBotPinnedID();
    if (pinned && std::any_of(bots.begin(), bots.end(), [&](const GrokBot& bot) { return bot.id == *pinned; }))
        m_choice = pinned;
    else if (!bots.isEmpty())
        m_choice = bots.first().id;
    follow();
}

void GrokBotChooserCard::choose(const QString& botId)
{
    m_choice = botId;
    follow();
}

void GrokBotChooserCard::confirmChoice()
{
    if (!m_choice)
        return;
    m_manager.setGrokBotPinnedID(m_choice);
    // Clearing the flag comes last: the overlay may delete this card in response, so no member may
    // be used after this call.
    m_manager.setShowsGrokBotChooser(false);
}

// Brings style, rows and confirm button in line with the manager's bots and the current choice. It
// is called repeatedly, after a click, a change in the manager or a new colour scheme, so each
// step must give the same result when run again.
void GrokBotChooserCard::follow()
{
    const QList<GrokBot> bots = m_manager.grokBots();
    // The list follows the store while the card is open: a chosen bot that
    // went away is no choice any more.
    if (m_choice && std::none_of(bots.begin(), bots.end(), [&](const GrokBot& bot) { return bot.id == *m_choice; }))
        m_choice = bots.isEmpty() ? std::nullopt : std::optional(bots.first().id);
    const bool dark = isCardDark(this);
    const QString text = dark ? QStringLiteral("white") : QStringLiteral("black");
    setStyleSheet(
        QStringLiteral("QLabel { color: %1; } QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QPushButton#GrokBotRow { border: none; border-radius: 8px; text-align: left; "
                       "padding: 0 10px; color: %1; background: transparent; font-size: 13px; }"
                       "QPushButton#GrokBotRow:checked { background: %2; }"
                       "QPushButton#GrokBotCreate { border: none; border-radius: 14px; color: %1; background: %3; }")
            .arg(text, dark ? QStringLiteral("rgba(255,255,255,31)") : QStringLiteral("rgba(0,0,0,23)"),
                 dark ? QStringLiteral("rgba(255,255,255,31)") : QStringLiteral("rgba(0,0,0,15)")));
    // The row buttons are reused and only their number is adjusted, so a refresh does not take the
    // keyboard focus from a row that stays. After both loops there is one button per bot, which
    // the indexing below relies on.
    while (m_botButtons.size() > bots.size())
        delete m_botButtons.takeLast();
    while (m_botButtons.size() < bots.size()) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("GrokBotRow"));
        button->setFlat(true);
        KitFocusRing::attach(button, 4);
        button->setFixedHeight(28);
        button->setCheckable(true);
        m_list->addWidget(button);
        m_botButtons << button;
    }
    for (qsizetype index = 0; index < bots.size(); ++index) {
        QPushButton* button = m_botButtons[index];
        const GrokBot bot = bots[index];
        // The row may stand for another bot than before. Without dropping the old connection, each
        // refresh would add one more, and a click would call choose() several times, also with
        // outdated ids.
        button->disconnect(this);
        connect(button, &QPushButton::clicked, this, [this, id = bot.id] { choose(id); });
        button->setText(m_choice == bot.id ? bot.name + QStringLiteral("  ✓") : bot.name);
        // A checkable button flips itself before clicked is emitted, so a click on the chosen row
        // would leave it unchecked; this sets it right again. An empty choice equals no id and
        // leaves each row unchecked.
        button->setChecked(m_choice == bot.id);
        button->setAccessibleName(bot.name);
    }
    m_confirm->setEnabled(m_choice.has_value());
}

void GrokBotChooserCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isCardDark(this);
    QPainterPath shape;
    // The half pixel inset centres the 1 pixel outline on the outermost pixels; on the bare
    // rectangle half of it would be cut off at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, dark ? QColor(28, 28, 30, 245) : QColor(250, 250, 250, 245));
    painter.setPen(QPen(whiteAt(0.1), 1));
    painter.drawPath(shape);
}

GrokBotChooserOverlay::GrokBotChooserOverlay(AgentMCPManager& manager, QWidget* root)
    : WidgetBase(root), m_manager(manager), m_shown(manager.showsGrokBotChooser())
{
    setObjectName(QStringLiteral("GrokBotChooserOverlay"));
    hide();
    // The overlay is not in a layout, so it watches the root's resize events to go on covering it.
    // The root must not be null.
    root->installEventFilter(this);
    setGeometry(root->rect());
    // Keys come from the settings window alone (the chooser holds its focus),
    // never from an application-wide monitor: Escape in any other window, the
    // recording window's cancel among them, passes on.
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_manager, &AgentMCPManager::changed, this, &GrokBotChooserOverlay::follow);
}

void GrokBotChooserOverlay::dismiss()
{
    m_manager.setShowsGrokBotChooser(false);
}

void GrokBotChooserOverlay::follow()
{
    const bool wanted = m_manager.showsGrokBotChooser();
    // The manager's signal also comes for changes other than the flag, such as a new list of bots;
    // an open card is then refreshed and keeps its choice.
    if (wanted == m_shown) {
        if (m_card)
            m_card->follow();
        return;
    }
    m_shown = wanted;
    if (wanted) {
        // A fresh card each time: its choice starts from the pinned bot.
        delete m_card;
        m_card = new GrokBotChooserCard(m_manager, this);
        // The card is in no layout of the overlay, so it needs its size before it can be centred.
        m_card->adjustSize();
        m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
        m_card->show();
        setGeometry(parentWidget()->rect());
        // Raised above siblings that were created later, and given the focus so that Escape and
        // Return arrive here.
        raise();
        show();
        setFocus();
    } else {
        hide();
        delete m_card;
    }
}

bool GrokBotChooserOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Centres the card again: an overlay 1000 wide puts the 320 wide card at x = 340.
        if (m_card)
            m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    }
    // The event is only observed, not consumed, so the root still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void GrokBotChooserOverlay::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The card's style sheet holds its colours: a new scheme restyles it.
    if (event->type() == QEvent::PaletteChange && m_card)
        m_card->follow();
}

void GrokBotChooserOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Return confirms like the button does. With no bot chosen confirmChoice() does nothing, and
    // the key still goes no further.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_card) {
        m_card->confirmChoice();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GrokBotChooserOverlay::mousePressEvent(QMouseEvent* event)
{
    // A press that the card leaves unhandled is passed up to its parent, so the position must be
    // checked here, or a click on the card's empty area would close it. The base class is not
    // called: the press stays accepted and does not go on to the root.
    if (!m_card || !m_card->geometry().contains(event->position().toPoint()))
        dismiss();
}

void GrokBotChooserOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), isDark(this) ? blackAt(0.5) : blackAt(0.2));
}

} // namespace velm

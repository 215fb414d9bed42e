/*
 * Shows the warning held by a WarningState as a tinted strip with a sign, a title, a message and
 * up to two buttons, and hides while there is none. The state's configChanged signal leads to
 * stateChanged, which fills in the texts and then has fitHeight set the height they need; a resize
 * calls fitHeight again. The buttons act on the state, and the strip follows from its signal.
 */
#include "ui/meeting/window/MeetingWarningBanner.h"

#include "ui/dialogs/WarningState.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velm {

namespace {

// Used both for the sign and, at low opacity, for the strip's tint.
const QColor kWarningInk(0xFF, 0x95, 0x00);

QString shortened(const QString& text)
{
    if (text.size() <= MeetingWarningBanner::kLongestMessage)
        return text;
    qsizetype end = MeetingWarningBanner::kLongestMessage;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the
    // first half goes too. The result is then the limit less one, plus the ellipsis; otherwise it
    // is the limit plus the ellipsis.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

} // namespace

MeetingWarningBanner::MeetingWarningBanner(WarningState& state, QWidget* parent) : WidgetBase(parent), m_state(state)
{
    setObjectName(QStringLiteral("meetingWarningBanner"));
    setAccessibleName(tr("Warning"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    // With this policy the layout asks the labels how high they are at a given width, which
    // fitHeight depends on.
    for (QLabel* label : {m_title, m_message}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);

    m_ok = new QPushButton(this);
    m_secondary = new QPushButton(this);
    for (QPushButton* button : {m_ok, m_secondary}) {
        // Tab reaches it; a click or a key meant for the notes leaves the focus where it is.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        button->setDefault(false);
        SecondaryButtonStyle::apply(button);
        row->addWidget(button, 0, Qt::AlignTop);
    }
    // The button's own action runs first and the dismissal follows; the second button keeps the
    // same order.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_state.runPrimary();
        m_state.dismiss();
    });
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        m_state.runSecondary();
        m_state.dismiss();
    });

    connect(&m_state, &WarningState::configChanged, this, &MeetingWarningBanner::stateChanged);
    applyLook();
    // The signal tells only of later changes, so a warning already in the state is picked up here.
    // The sign is set before this, so that the first height takes it into account.
    stateChanged();
}

void MeetingWarningBanner::stateChanged()
{
    const auto& config = m_state.config();
    setVisible(config.has_value());
    if (!config)
        return;
    m_title->setText(config->title);
    m_message->setText(shortened(config->message));
    m_message->setVisible(!config->message.isEmpty());
    m_ok->setText(config->primaryButtonText.isEmpty() ? tr("OK") : config->primaryButtonText);
    m_secondary->setText(config->secondaryButtonText.value_or(QString()));
    // Whether the second button shows depends on its text being given at all, not on what the text
    // says.
    m_secondary->setVisible(config->secondaryButtonText.has_value());
    // Takes the message from its label, so a screen reader gets the shortened text as well.
    setAccessibleDescription(config->title + QStringLiteral(". ") + m_message->text());
    fitHeight();
}

// The column lays out its rows by their size hints, which know nothing of
// wrapping: the banner asks for the height its wrapped lines need at its width.
void MeetingWarningBanner::fitHeight()
{
    if (!layout() || width() <= 0)
        return;
    const int needed = layout()->totalHeightForWidth(width());
    // Setting the minimum can resize the strip and bring it back here; the comparison ends that
    // round once the height fits. It also lets the minimum shrink again when a wider strip needs
    // fewer lines.
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

void MeetingWarningBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void MeetingWarningBanner::applyLook()
{
    const qreal scale = devicePixelRatioF();
    QPixmap sign =
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("exclamationmark.triangle.fill"), 15, kWarningInk, scale));
    // Without the ratio the label would take image pixels for points: 30 pixels at a ratio of 2
    // are to cover 15 points.
    sign.setDevicePixelRatio(scale);
    m_icon->setPixmap(sign);
}

void MeetingWarningBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the sign is kept as a finished picture and has to be made again; the background reads
    // the palette at each paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyLook();
}

void MeetingWarningBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The window is translucent under a compositor: the strip lays its tint
    // on the surface, or what lies behind the window reads through it.
    painter.fillRect(rect(), MeetingStyle::color(MeetingStyle::Color::surface, colorSchemeOf(palette())));
    // The tint goes over the surface colour at 14 percent: on a white surface it comes out at
    // about (255, 240, 219).
    QColor tint = kWarningInk;
    tint.setAlphaF(0.14f);
    painter.fillRect(rect(), tint);
}

} // namespace velm

/*
 * Draws a dark card and fits into it either a list of modes or a scrollable text, whichever the
 * shared pill state asks for. Signals from that state refresh the children, and nearly every
 * change ends in relayout(), which takes the card's rectangle from cardRect() and announces it;
 * painting reads the same function, so frame and content agree. Text is measured in a separate
 * step whose result feeds back into that rectangle. Bus notifications drive the list while it is
 * on screen, and a choice made there goes to the state first and then out on the bus.
 */
#include "ui/pill/AuxPanelContent.h"

#include "ui/kit/KitColors.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {

/// Room around the card for its shadow (8 points, 4 down) and outer border.
constexpr qreal kShadowMargin = 12;
// Keeps the children off the card's outermost point, where paintEvent() strokes the light rim;
// child widgets paint over their parent and would hide it.
constexpr qreal kCardInset = 1;
/// The result text's thin scroll bar, kept free so a text that fits never
/// wraps differently once the bar shows.
constexpr int kScrollBarWidth = 6;

// Sets the same colours for all three groups, so the card does not change its look when its window
// loses activation.
QPalette darkCardPalette(QPalette palette)
{
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(28, 28, 30));
        palette.setColor(group, QPalette::Base, QColor(28, 28, 30));
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::Highlight, whiteAt(0.3));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return palette;
}

} // namespace

AuxPanelContent::AuxPanelContent(RecorderPillState& state, NotificationCenter& bus, DelayScheduler& scheduler,
                                 QWidget* parent)
    : WidgetBase(parent), m_state(state), m_bus(bus), m_modeList(new ModeSwitchView(scheduler, this)),
      m_resultArea(new QScrollArea(this)), m_resultLabel(new QLabel)
{
    setObjectName(QStringLiteral("AuxPanelContent"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Inside the card the appearance is always dark.
    setPalette(darkCardPalette(palette()));

    // Dictated text that happens to contain markup is shown literally instead of being
    // interpreted.
    m_resultLabel->setTextFormat(Qt::PlainText);
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultLabel->setContentsMargins(int(kResultPadding), int(kResultPadding), int(kResultPadding),
                                      int(kResultPadding));
    QFont font = m_resultLabel->font();
    font.setPixelSize(20);
    m_resultLabel->setFont(font);
    m_resultLabel->setAttribute(Qt::WA_TranslucentBackground);
    // Set explicitly because the label has no parent to inherit from yet, and the area it joins
    // below gets a palette with transparent fills.
    m_resultLabel->setPalette(palette());
    m_resultArea->setObjectName(QStringLiteral("AuxResultText"));
    m_resultArea->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, so it wraps there and grows downwards; only vertical
    // scrolling is needed.
    m_resultArea->setWidgetResizable(true);
    m_resultArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette clear = palette();
    for (auto role : {QPalette::Window, QPalette::Base})
        clear.setColor(role, Qt::transparent);
    m_resultArea->setPalette(clear);
    m_resultArea->viewport()->setAutoFillBackground(false);
    m_resultArea->verticalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: %1px; margin: 8px 0; }"
            "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 80); border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(kScrollBarWidth));
    // From here on the scroll area owns the label.
    m_resultArea->setWidget(m_resultLabel);
    // The scroll area turns its widget's fill on; a filled label counts as
    // opaque, so the card would not be painted under it, while a translucent
    // one paints no fill: the text would stand on whatever is behind the window.
    m_resultLabel->setAutoFillBackground(false);

    connect(m_modeList, &ModeSwitchView::modeChosen, this, &AuxPanelContent::chooseMode);
    connect(&m_state, &RecorderPillState::modesChanged, this, &AuxPanelContent::publishModes);
    connect(&m_state, &RecorderPillState::auxContentChanged, this, &AuxPanelContent::contentChanged);
    connect(&m_state, &RecorderPillState::activeSnapPointChanged, this, &AuxPanelContent::relayout);
    connect(&m_state, &RecorderPillState::resultTextChanged, this, [this] {
        m_resultLabel->setText(m_state.resultText());
        // Measured once the new text has been laid out.
        QTimer::singleShot(0, this, &AuxPanelContent::measureResultText);
    });
    // The connections report later changes only, so the current text, modes and content are pulled
    // once by hand.
    m_resultLabel->setText(m_state.resultText());
    publishModes();
    contentChanged();
    observeNavigation();
}

AuxPanelContent::~AuxPanelContent() = default;

void AuxPanelContent::observeNavigation()
{
    // Registers each handler with this widget as its observer.
    const auto observe = [this](QLatin1StringView name, NotificationCenter::Handler handler) {
        m_bus.addObserver(QString(name), this, std::move(handler));
    };
    observe(notifications::modeChangeShow, [this](const Notification&) {
        if (modeListOnScreen())
            m_modeList->navigation().shown();
    });
    observe(notifications::navigateUp, [this](const Notification&) {
        if (modeListOnScreen())
            m_modeList->navigation().navigateUp();
    });
    observe(notifications::navigateDown, [this](const Notification&) {
        if (modeListOnScreen())
            m_modeList->navigation().navigateDown();
    });
    // Numbers and Return choose only while the pill is the recorder in use.
    observe(notifications::modeSelect, [this](const Notification& note) {
        // A note without an integer is dropped here; otherwise toLongLong() would turn an empty
        // object into 0, which is a row number like any other.
        const int type = note.object.typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong)
            return;
        if (modeListOnScreen() && m_state.isMinimized())
            m_modeList->navigation().selectRow(int(note.object.toLongLong()));
    });
    observe(notifications::actionSubmit, [this](const Notification&) {
        if (modeListOnScreen() && m_state.isMinimized())
            m_modeList->navigation().submit();
    });
}

// isVisible() also asks whether every ancestor is shown, so with the panel hidden this is false
// even while the state still says modeSwitch, and shortcuts leave the list alone.
bool AuxPanelContent::modeListOnScreen() const
{
    return m_state.auxContent() == RecorderPillState::AuxContent::modeSwitch && m_modeList->isVisible();
}

// The mode is stored before anything is posted, so whoever reacts to the closing or to the end of
// switching already finds the new mode in the state.
void AuxPanelContent::chooseMode(const QString& key)
{
    m_state.selectMode(key);
    // A running recording keeps its recorder; otherwise the choice was all
    // it was up for.
    if (m_state.recordingState() != RecordingState::recording)
        m_bus.postOnMain(QString(notifications::closeRecordingWindow));
    m_bus.postOnMain(QString(notifications::setModeChangeShown), false);
}

// The list's size hint sets the card's height, so new rows need a new layout.
void AuxPanelContent::publishModes()
{
    m_modeList->setRows(m_state.modeRows(), m_state.activeModeKey());
    relayout();
}

void AuxPanelContent::contentChanged()
{
    using Content = RecorderPillState::AuxContent;
    // The two are switched independently: content that is neither of these leaves both hidden and
    // the card at its smallest height.
    m_modeList->setVisible(m_state.auxContent() == Content::modeSwitch);
    m_resultArea->setVisible(m_state.auxContent() == Content::resultText);
    relayout();
    // isVisibleTo() ignores whether the panel itself is on screen, so a text chosen before the
    // panel opens is measured too. The zero timer runs it from the event loop, after the current
    // changes.
    if (m_resultArea->isVisibleTo(this))
        QTimer::singleShot(0, this, &AuxPanelContent::measureResultText);
}

void AuxPanelContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_resultArea->isVisibleTo(this))
        measureResultText();
}

// Asks the label how tall it gets at the width it has beside the scroll bar: 240 - 2 * 1 - 6 =
// 232. The lower bound of 40, the two paddings, also replaces a negative answer.
void AuxPanelContent::measureResultText()
{
    const int textWidth = int(kCardWidth - 2 * kCardInset) - kScrollBarWidth;
    const qreal height = m_resultLabel->heightForWidth(textWidth);
    m_resultHeight = std::max<qreal>(height, 2 * kResultPadding);
    // The card is laid out before the signal goes out, so a receiver that asks for cardRect() gets
    // the new one.
    relayout();
    emit resultHeightMeasured(m_resultHeight);
}

std::optional<AuxPin> AuxPanelContent::cardPin() const
{
    if (const auto point = m_state.activeSnapPoint())
        return point->auxPin;
    return std::nullopt;
}

// Worked out afresh from state, measured height and window size. In a window 300 high, a text of
// 64 gives min(84, 400, 274) = 84 and a card of 86. A text of 500 gives 274 and a card of 276,
// which leaves exactly the shadow margin of 12 above and below.
QRectF AuxPanelContent::cardRect() const
{
    using Content = RecorderPillState::AuxContent;
    qreal contentHeight = 2 * kCornerRadius;
    if (m_state.auxContent() == Content::modeSwitch)
        contentHeight = m_modeList->sizeHint().height();
    else if (m_state.auxContent() == Content::resultText)
        // Within the window too, whose height stops at the same 400 points.
        contentHeight = std::min({m_resultHeight + kResultPadding, kResultMaxHeight,
                                  std::max<qreal>(height() - 2 * kShadowMargin - 2 * kCardInset, 2 * kCornerRadius)});
    const qreal cardHeight = contentHeight + 2 * kCardInset;
    const qreal left = (width() - kCardWidth) / 2;
    // The card faces the pill: at the bottom above it, at the top below it.
    const auto pin = cardPin();
    // Centred unless a pin says otherwise: AuxPin::top puts the card against the window's lower
    // edge, AuxPin::bottom against its upper one.
    qreal top = (height() - cardHeight) / 2;
    if (pin == AuxPin::top)
        top = height() - kShadowMargin - cardHeight;
    else if (pin == AuxPin::bottom)
        top = kShadowMargin;
    return {left, top, kCardWidth, cardHeight};
}

// Both children get the same rectangle, since at most one is visible. toAlignedRect() rounds
// outwards, so a card starting at 12.5 loses no content. cardChanged goes out even when the
// rectangle is the same as before.
void AuxPanelContent::relayout()
{
    const QRect inner = cardRect().adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset).toAlignedRect();
    m_modeList->setGeometry(inner);
    m_resultArea->setGeometry(inner);
    update();
    emit cardChanged();
}

void AuxPanelContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void AuxPanelContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A soft shadow 4 points down, then the black outer border.
    for (int step = 8; step >= 1; step -= 1) {
        // Eight faint layers, widest first, add up towards the card: one layer at the rim, all
        // eight next to it. The widest reaches 8 + 4 = 12 points below the card, which is what
        // kShadowMargin leaves free.
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-step, -step + 4, step, step + 4), kCornerRadius + step,
                              kCornerRadius + step);
        painter.fillPath(shadow, blackAt(0.15 / 8));
    }
    QPainterPath outer;
    outer.addRoundedRect(card.adjusted(-1, -1, 1, 1), kCornerRadius + 1, kCornerRadius + 1);
    // Fills the whole area and not just the rim, so the slightly translucent body painted next
    // lies on black and lets nothing behind the window through.
    painter.fillPath(outer, Qt::black);
    QPainterPath body;
    body.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.fillPath(body, QColor(24, 24, 26, 235));
    painter.setPen(QPen(whiteAt(0.2), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen one point wide is centred on its path; moved in by half a point, the stroke lies
    // wholly inside the card's edge.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
}

} // namespace velm

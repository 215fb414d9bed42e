#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"

#include "ui/kit/SymbolIcons.h"
#include "ui/kit/ThinScrollBar.h"
#include "util/ContentBudget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velm {

namespace {

constexpr int kCardSide = 16; // the cards' inset from the page's sides
constexpr int kCardSpacing = 6;
constexpr int kListBottom = 20;
constexpr int kEmptyPadding = 24;

} // namespace

MeetingSpeakerLabeller::MeetingSpeakerLabeller(QWidget* parent)
    : WidgetBase(parent), m_back(new QToolButton(this)), m_info(new QLabel(this)), m_empty(new QLabel(this)),
      m_more(new QLabel(this)), m_scroll(new QScrollArea(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(8);
    updateBackIcon();
    m_back->setIconSize(QSize(14, 14));
    m_back->setAutoRaise(true);
    m_back->setFixedSize(24, 28);
    m_back->setToolTip(tr("Back to transcript"));
    m_back->setAccessibleName(tr("Back to transcript"));
    connect(m_back, &QToolButton::clicked, this, &MeetingSpeakerLabeller::backRequested);
    auto* title = new QLabel(tr("Assign speakers"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    m_info->setWordWrap(true);
    QFont infoFont = m_info->font();
    infoFont.setPixelSize(11);
    m_info->setFont(infoFont);
    m_info->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_back);
    header->addWidget(title);
    header->addWidget(m_info, 1);
    layout->addLayout(header);
    layout->addSpacing(10);

    // The cards are placed by hand: only those in view are built.
    m_content = new QWidget;
    m_content->installEventFilter(this);
    m_empty->setParent(m_content);
    m_empty->setText(tr("Speakers will appear here as they are identified."));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setContentsMargins(0, kEmptyPadding, 0, kEmptyPadding);
    m_more->setParent(m_content);
    m_more->setForegroundRole(QPalette::PlaceholderText);
    m_more->setWordWrap(true);
    m_more->hide();
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    m_scroll->viewport()->installEventFilter(this);
    m_content->setBackgroundRole(QPalette::Window);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll)); // the panel's own thin bar, as the transcript's
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MeetingSpeakerLabeller::placeCards);
    layout->addWidget(m_scroll, 1);
    setInput({});
}

MeetingSpeakerLabeller::~MeetingSpeakerLabeller()
{
    // A hidden page has stopped its excerpt already (hideEvent).
    if (m_input.sampleRange && isVisible())
        emit stopSampleRequested();
}

QString MeetingSpeakerLabeller::infoText() const
{
    return m_info->text();
}

bool MeetingSpeakerLabeller::showsEmptyText() const
{
    return !m_empty->isHidden();
}

QList<MeetingSpeakerSampleCard*> MeetingSpeakerLabeller::cards() const
{
    return m_cards.values(); // by speaker index, the order of the list
}

void MeetingSpeakerLabeller::setInput(SpeakerLabellerInput input)
{
    m_input = std::move(input);
    bool stopsSample = false;
    m_info->setText(m_input.phase == MeetingPhase::review
                        ? tr("Listen to a sample, then click a name to change it throughout the transcript.")
                        : tr("Click a name to change it throughout the transcript. Samples play once the recording "
                             "ends."));
    // The samples are rebuilt only when the blocks or the duration change.
    if (m_input.segments != m_sampledSegments || m_input.duration != m_sampledDuration) {
        m_sampledSegments = m_input.segments;
        m_sampledDuration = m_input.duration;
        m_speakers = MeetingSpeakerSamples::make(m_input.segments, m_input.duration);
        // A meeting from elsewhere may have a hundred thousand speakers: the
        // page lists a list's budget of them and counts the rest.
        const qsizetype unlisted = qsizetype(m_speakers.size()) - ContentBudget::kListItems;
        if (unlisted > 0)
            m_speakers.resize(size_t(ContentBudget::kListItems));
        m_more->setText(unlisted > 0 ? tr("and %1 more").arg(unlisted) : QString());
        m_more->setVisible(unlisted > 0);
        QMap<qint64, MeetingSpeakerSampleCard*> kept;
        for (const MeetingSpeakerSamples& speaker : m_speakers)
            if (MeetingSpeakerSampleCard* card = m_cards.take(speaker.id)) {
                card->setSpeaker(speaker);
                kept.insert(speaker.id, card);
            }
        // A speaker that left the meeting takes its card, and the excerpt
        // it was playing stops with it.
        for (MeetingSpeakerSampleCard* gone : std::as_const(m_cards)) {
            stopsSample = stopsSample || gone->isPlaying();
            delete gone;
        }
        m_cards = kept;
    }
    for (MeetingSpeakerSampleCard* card : std::as_const(m_cards))
        card->setInput(&m_input);
    m_empty->setVisible(m_speakers.empty());
    placeCards();
    if (stopsSample)
        emit stopSampleRequested();
}

MeetingSpeakerSampleCard* MeetingSpeakerLabeller::buildCard(const MeetingSpeakerSamples& speaker)
{
    auto* card = new MeetingSpeakerSampleCard(speaker, m_content);
    connect(card, &MeetingSpeakerSampleCard::toggleSampleRequested, this,
            &MeetingSpeakerLabeller::toggleSampleRequested);
    connect(card, &MeetingSpeakerSampleCard::stopSampleRequested, this, &MeetingSpeakerLabeller::stopSampleRequested);
    connect(card, &MeetingSpeakerSampleCard::renameRequested, this, &MeetingSpeakerLabeller::renameRequested);
    card->setInput(&m_input);
    m_cards.insert(speaker.id, card);
    return card;
}

void MeetingSpeakerLabeller::placeCards()
{
    // A hidden page has nothing in view: its cards wait for it to show.
    if (!isVisible())
        return;
    // Sizing the list may bring the scroll bar, which narrows the list:
    // the cards are placed again at the new width.
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    const QScopedValueRollback placing(m_placing, true);
    for (int pass = 0; pass < 3; ++pass) {
        m_placeAgain = false;
        placeCardsOnce();
        if (!m_placeAgain)
            break;
    }
}

void MeetingSpeakerLabeller::placeCardsOnce()
{
    if (layout())
        layout()->activate();
    const int width = std::max(0, m_scroll->viewport()->width() - 2 * kCardSide);
    int height = 0;
    if (m_speakers.empty()) {
        height = m_empty->heightForWidth(width);
        m_empty->setGeometry(kCardSide, 0, width, height);
    }
    // Where every card goes, at the width the list has now.
    std::vector<int> tops;
    tops.reserve(m_speakers.size());
    for (const MeetingSpeakerSamples& speaker : m_speakers) {
        const MeetingSpeakerSampleCard* card = m_cards.value(speaker.id);
        if (!tops.empty())
            height += kCardSpacing;
        tops.push_back(height);
        height += MeetingSpeakerSampleCard::heightFor(speaker, card ? card->sampleIndex() : 0, width);
    }
    if (!m_more->isHidden()) {
        height += kCardSpacing;
        const int moreHeight = m_more->heightForWidth(width);
        m_more->setGeometry(kCardSide, height, width, moreHeight);
        height += moreHeight;
    }
    height += m_speakers.empty() ? 0 : kListBottom;
    // The scroll area shows its bar only when this does not fit.
    m_content->setMinimumHeight(height);

    const int seenTop = m_scroll->verticalScrollBar()->value();
    const int seenBottom = seenTop + m_scroll->viewport()->height();
    for (size_t i = 0; i < m_speakers.size(); ++i) {
        const MeetingSpeakerSamples& speaker = m_speakers[i];
        MeetingSpeakerSampleCard* card = m_cards.value(speaker.id);
        const int cardHeight = MeetingSpeakerSampleCard::heightFor(speaker, card ? card->sampleIndex() : 0, width);
        const bool inView = tops[i] < seenBottom && tops[i] + cardHeight > seenTop;
        if (!card && inView)
            card = buildCard(speaker);
        if (!card)
            continue;
        card->setGeometry(kCardSide, tops[i], width, cardHeight);
        card->show();
    }
}

QString MeetingSpeakerLabeller::moreText() const
{
    return m_more->isHidden() ? QString() : m_more->text();
}

bool MeetingSpeakerLabeller::eventFilter(QObject* watched, QEvent* event)
{
    // A new width rewraps the excerpts; a card showing another excerpt
    // asks for its new height.
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize) ||
        (watched == m_content && event->type() == QEvent::LayoutRequest))
        placeCards();
    return QWidget::eventFilter(watched, event);
}

void MeetingSpeakerLabeller::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeCards();
}

void MeetingSpeakerLabeller::updateBackIcon()
{
    m_back->setIcon(QIcon(QPixmap::fromImage(
        SymbolIcons::image(QStringLiteral("chevron.left"), 14, palette().color(QPalette::WindowText), 2))));
}

void MeetingSpeakerLabeller::changeEvent(QEvent* event)
{
    // The chevron is drawn in the text colour: a dark palette redraws it.
    if (event->type() == QEvent::PaletteChange)
        updateBackIcon();
    QWidget::changeEvent(event);
}

void MeetingSpeakerLabeller::hideEvent(QHideEvent* event)
{
    if (m_input.sampleRange)
        emit stopSampleRequested();
    QWidget::hideEvent(event);
}

} // namespace velm

#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"

#include "ui/kit/SymbolIcons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velm {

MeetingSpeakerLabeller::MeetingSpeakerLabeller(QWidget* parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_info(new QLabel(this)), m_empty(new QLabel(this)),
      m_scroll(new QScrollArea(this))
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

    auto* content = new QWidget;
    m_cardsLayout = new QVBoxLayout(content);
    m_cardsLayout->setContentsMargins(16, 0, 16, 20);
    m_cardsLayout->setSpacing(6);
    m_empty->setText(tr("Speakers will appear here as they are identified."));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setContentsMargins(0, 24, 0, 24);
    m_cardsLayout->addWidget(m_empty);
    m_cardsLayout->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    content->setBackgroundRole(QPalette::Window);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    return m_cards.values();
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
        const std::vector<MeetingSpeakerSamples> speakers = MeetingSpeakerSamples::make(m_input.segments,
                                                                                        m_input.duration);
        QMap<qint64, MeetingSpeakerSampleCard*> kept;
        for (const MeetingSpeakerSamples& speaker : speakers) {
            MeetingSpeakerSampleCard* card = m_cards.take(speaker.id);
            if (card) {
                card->setSpeaker(speaker);
            } else {
                card = new MeetingSpeakerSampleCard(speaker);
                connect(card, &MeetingSpeakerSampleCard::toggleSampleRequested, this,
                        &MeetingSpeakerLabeller::toggleSampleRequested);
                connect(card, &MeetingSpeakerSampleCard::stopSampleRequested, this,
                        &MeetingSpeakerLabeller::stopSampleRequested);
                connect(card, &MeetingSpeakerSampleCard::renameRequested, this,
                        &MeetingSpeakerLabeller::renameRequested);
            }
            kept.insert(speaker.id, card);
        }
        // A speaker that left the meeting takes its card, and the excerpt
        // it was playing stops with it.
        for (MeetingSpeakerSampleCard* gone : std::as_const(m_cards)) {
            stopsSample = stopsSample || gone->isPlaying();
            delete gone;
        }
        m_cards = kept;
        int position = 0;
        for (MeetingSpeakerSampleCard* card : std::as_const(m_cards)) {
            m_cardsLayout->removeWidget(card);
            m_cardsLayout->insertWidget(position++, card);
            card->show(); // at once, not on the layout's next turn
        }
        // The scroll area decides on its bar from the content's size: lay
        // the cards out now, so no bar shows for content that fits.
        m_cardsLayout->activate();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scroll, &request);
    }
    for (MeetingSpeakerSampleCard* card : std::as_const(m_cards))
        card->setInput(&m_input);
    m_empty->setVisible(m_cards.isEmpty());
    if (stopsSample)
        emit stopSampleRequested();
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

/*
 * Paints one speaker's excerpt as a transcript row and turns clicks into play, next-sample and
 * rename requests. The card never plays or renames anything itself: it emits signals, and the
 * outcome comes back through setInput, from which isPlaying and name are worked out afresh on each
 * call. Nearly everything goes through shownSample, so changing m_sampleIndex changes the text,
 * the height and the playing state together. Renaming puts a temporary input field over the
 * painted name, and m_naming decides what the result is.
 */
#include "ui/meeting/transcript/MeetingSpeakerSampleCard.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"
#include "ui/meeting/transcript/TranscriptSearch.h"
#include "ui/motion/MotionClock.h"
#include "ui/text/PlainInputField.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace velm {

namespace {

constexpr int kSampleButton = 22;

} // namespace

MeetingSpeakerSampleCard::MeetingSpeakerSampleCard(MeetingSpeakerSamples speaker, QWidget* parent)
    : WidgetBase(parent), m_speaker(std::move(speaker))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(kMinimumWidth);
    setAttribute(Qt::WA_Hover);
}

// The sample index is kept, and shownSample copes if it is now too high. The cached text layout
// needs no reset, since paintEvent compares it with the text to be shown.
void MeetingSpeakerSampleCard::setSpeaker(MeetingSpeakerSamples speaker)
{
    m_speaker = std::move(speaker);
    updateGeometry();
    update();
}

// The input is borrowed, not copied, so it must outlive its use by the card. The page passes the
// address of its own member and calls this again after each change, as the card cannot notice one
// by itself.
void MeetingSpeakerSampleCard::setInput(const SpeakerLabellerInput* input)
{
    m_input = input;
    const QString label = name();
    // m_naming is told only when the shown name really differs, not on every refresh of the input.
    if (label != m_namingLabel) {
        m_naming.speakerNameChanged();
        m_namingLabel = label;
    }
    updateGeometry();
    update();
}

const MeetingSpeakerSample& MeetingSpeakerSampleCard::shownSample() const
{
    // A rebuild with fewer samples shows the last one, keeping the index.
    static const MeetingSpeakerSample kNone;
    if (m_speaker.samples.empty())
        return kNone;
    // With m_sampleIndex at 4 and two samples left, the sample at index 1 is shown while the
    // stored index stays 4.
    return m_speaker.samples[size_t(std::min<qsizetype>(m_sampleIndex, qsizetype(m_speaker.samples.size()) - 1))];
}

// There is no playing flag: the card plays when the page's current range equals the shown
// excerpt's start and end exactly, without any tolerance. Moving to another sample therefore
// changes the answer at once.
bool MeetingSpeakerSampleCard::isPlaying() const
{
    const MeetingSpeakerSample& sample = shownSample();
    return m_input && m_input->sampleRange && m_input->sampleRange->first == sample.segment.start &&
           m_input->sampleRange->second == sample.end;
}

bool MeetingSpeakerSampleCard::isPlayable() const
{
    // An excerpt can be heard only in review, and one whose end is not after its start is refused.
    const MeetingSpeakerSample& sample = shownSample();
    return m_input && m_input->phase == MeetingPhase::review && sample.end > sample.segment.start;
}

bool MeetingSpeakerSampleCard::offersAnotherSample() const
{
    return isPlayable() && m_speaker.samples.size() >= 2;
}

QString MeetingSpeakerSampleCard::name() const
{
    const QString label = TranscriptSearch::speakerLabel(shownSample().segment.speaker,
                                                         m_input ? m_input->speakerNames : QHash<qint64, QString>{});
    // The naming state has the last word on the label and is given the current time, so the result
    // may differ between two calls with the same input.
    return m_naming.shownName(label, motionClockNow());
}

QString MeetingSpeakerSampleCard::playButtonLabel() const
{
    return isPlaying() ? tr("Pause sample for %1").arg(name()) : tr("Listen to %1").arg(name());
}

QRect MeetingSpeakerSampleCard::rowRect() const
{
    return rect();
}

QRect MeetingSpeakerSampleCard::playButtonRect() const
{
    // At a width of 300 the left edge is 300 - 7 - 22 = 271, and the button for another sample,
    // measured from it, starts at 271 - 2 - 22 = 247.
    return QRect(width() - 7 - kSampleButton, 5, kSampleButton, kSampleButton);
}

QRect MeetingSpeakerSampleCard::anotherSampleRect() const
{
    return QRect(playButtonRect().left() - 2 - kSampleButton, 5, kSampleButton, kSampleButton);
}

QRect MeetingSpeakerSampleCard::nameRect() const
{
    // The chip is measured from the current name, so the area that starts a rename grows and
    // shrinks with the label.
    return TranscriptRowPainter::chipRect(rowRect(), name());
}

// Static, so the page can reserve room for speakers whose card is not built yet. It must pick the
// same sample as shownSample, or a card would get the height of another text.
int MeetingSpeakerSampleCard::heightFor(const MeetingSpeakerSamples& speaker, int sampleIndex, int width)
{
    if (speaker.samples.empty())
        return 0;
    // The sample count was checked above, so the upper bound is at least 0. Index 3 with two
    // samples gives 1.
    const size_t shown = size_t(std::clamp(sampleIndex, 0, int(speaker.samples.size()) - 1));
    // A card never wraps tighter than its narrowest.
    return TranscriptRowPainter::height(speaker.samples[shown].segment.text, std::max(width, kMinimumWidth));
}

int MeetingSpeakerSampleCard::heightForWidth(int width) const
{
    return heightFor(m_speaker, m_sampleIndex, width);
}

QSize MeetingSpeakerSampleCard::sizeHint() const
{
    return {360, heightForWidth(std::max(width(), 200))};
}

void MeetingSpeakerSampleCard::togglePlayback()
{
    if (!isPlayable())
        return;
    const MeetingSpeakerSample& sample = shownSample();
    // The same signal serves to start and to pause; the card's look changes only when a new input
    // arrives.
    emit toggleSampleRequested(sample.segment.start, sample.end);
}

void MeetingSpeakerSampleCard::showAnotherSample()
{
    if (!offersAnotherSample())
        return;
    // Has to come before the index moves: isPlaying compares the shown excerpt, so afterwards it
    // would answer for the new one and the old one would play on.
    if (isPlaying())
        emit stopSampleRequested();
    // The stale index is clamped before stepping, so the next sample follows the one on screen. A
    // stored 5 with three samples counts as 2, and (2 + 1) % 3 goes back to the first.
    const int index = std::min<int>(m_sampleIndex, int(m_speaker.samples.size()) - 1);
    m_sampleIndex = (index + 1) % int(m_speaker.samples.size());
    // The new excerpt may wrap to another height. This posts a layout request to the list, whose
    // event filter makes the page place its cards again.
    updateGeometry();
    update();
}

void MeetingSpeakerSampleCard::beginRename()
{
    // A second click on the name while the field is open must not build another field over it.
    if ((m_input && m_input->readOnly) || m_namingField)
        return;
    m_naming.beginRename(m_speaker.id);
    // The naming state can decline the rename, in which case no field is created.
    if (!m_naming.isEditing())
        return;
    m_namingField = new PlainInputField(this);
    m_namingField->setFont(TranscriptRowPainter::labelFont());
    m_namingField->setPlaceholderText(name());
    m_namingField->setClearsOnFirstCancel(false);
    m_namingField->setOnSubmit([this] { finishNaming(true); });
    m_namingField->setOnCancel([this] { finishNaming(false); });
    // Leaving the field keeps what was typed, just as submitting does; only cancelling discards
    // it.
    connect(m_namingField, &PlainInputField::focusedChanged, this, [this](bool focused) {
        if (!focused)
            finishNaming(true);
    });
    const QRect chip = nameRect();
    // An empty name would leave almost no room to type, so the width of one letter is used
    // instead.
    const QString measured = name().isEmpty() ? QStringLiteral("M") : name();
    m_namingField->setGeometry(chip.left() + 6, chip.top(),
                               QFontMetrics(TranscriptRowPainter::labelFont()).horizontalAdvance(measured) + 7,
                               TranscriptRowPainter::kHeaderHeight);
    m_namingField->show();
    m_namingField->setFocused(true);
    update();
}

void MeetingSpeakerSampleCard::finishNaming(bool commit)
{
    if (!m_namingField)
        return;
    // The member is cleared before the field is hidden, because hiding can take the focus away and
    // call this method again; that second call then returns at the top instead of finishing twice.
    PlainInputField* field = std::exchange(m_namingField, nullptr);
    const QString draft = field->text();
    field->hide();
    // Deletion is deferred because this may be running inside one of the field's own callbacks.
    field->deleteLater();
    const TranscriptSpeakerNaming::Outcome outcome = m_naming.finish(commit, draft, false, motionClockNow());
    // A rename is sent only if the naming state yields one, so finishing without a new name emits
    // nothing. The field is gone either way.
    if (outcome.rename)
        emit renameRequested(m_speaker.id, *outcome.rename);
    update();
}

void MeetingSpeakerSampleCard::paintEvent(QPaintEvent*)
{
    if (m_speaker.samples.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MeetingSpeakerSample& sample = shownSample();
    const ColorScheme scheme = colorSchemeOf(palette());
    const Speaker& speaker = sample.segment.speaker;
    const QColor color = TranscriptRowPainter::speakerTint(speaker, scheme);
    if (isPlaying()) {
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 12, 12);
        QColor fill = color;
        fill.setAlphaF(0.08f);
        painter.fillPath(card, fill);
    }

    // The excerpt as a transcript row: always tinted, the played word
    // marked while it plays.
    TranscriptRowLook look;
    // Left blank while the field is open, so the painted name does not show behind the typed one.
    look.speakerLabel = m_namingField ? QString() : name();
    look.textColor = palette().color(QPalette::WindowText);
    look.speakerTint = color;
    // A speaker with a negative index gets the plain text colour as its accent instead of the
    // tint.
    look.accent = speaker.index < 0 ? look.textColor : color;
    look.playing = true;
    if (isPlaying() && m_input && m_input->samplePlayhead)
        look.runs =
            TranscriptWords::playbackRuns(sample.segment, sample.segment.text, sample.end, *m_input->samplePlayhead);
    // The text is laid out again only when the shown text or the line width has changed, or
    // nothing was laid out yet. Repaints that merely move the played word reuse the layout.
    if (m_layout.text() != TranscriptRowPainter::shownText(sample.segment.text) || m_layout.lineCount() == 0 ||
        m_layout.lineAt(0).width() != qreal(std::max(1, width() - 2 * TranscriptRowPainter::kHorizontalPadding)))
        TranscriptRowPainter::layOut(m_layout, sample.segment.text, width());
    TranscriptRowPainter::paint(painter, rowRect(), sample.segment.text, m_layout, look);

    const QColor secondary = MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme);
    if (offersAnotherSample())
        SymbolIcons::paint(painter, QRectF(anotherSampleRect()).adjusted(5.5, 5.5, -5.5, -5.5),
                           QStringLiteral("shuffle"), secondary);
    // Set after the shuffle icon and the row are drawn, so only the play icon is dimmed when the
    // excerpt cannot be played.
    painter.setOpacity(isPlayable() ? 1 : 0.35);
    SymbolIcons::paint(painter, QRectF(playButtonRect()).adjusted(5.5, 5.5, -5.5, -5.5),
                       isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), color);
}

void MeetingSpeakerSampleCard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // The order decides who gets the click: the two buttons come first, then the name, and the
    // rest of the card acts as a large play button. When no other sample is offered, its area
    // falls through to the later cases.
    if (playButtonRect().contains(point))
        togglePlayback();
    else if (offersAnotherSample() && anotherSampleRect().contains(point))
        showAnotherSample();
    else if (nameRect().contains(point))
        beginRename();
    else if (isPlayable())
        togglePlayback();
}

bool MeetingSpeakerSampleCard::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint point = static_cast<QHelpEvent*>(event)->pos();
        if (playButtonRect().contains(point))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), playButtonLabel(), this);
        else if (offersAnotherSample() && anotherSampleRect().contains(point))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tr("Another sample"), this);
        else
            QToolTip::hideText();
        // The event counts as handled even where there is no tip to show, so default tooltip
        // handling does not run.
        return true;
    }
    return QWidget::event(event);
}

} // namespace velm

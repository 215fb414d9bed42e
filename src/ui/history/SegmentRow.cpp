/*
 * Builds one block of a transcript: a time label on the left, and an optional speaker name above
 * the text on the right. The constructor creates the labels once; applyPieces() fills the text and
 * runs again when the playing piece or the palette changes. Clicks reach the row either directly
 * or through an event filter on its children, and leave it as a tap on the block or on the
 * speaker.
 */
#include "ui/history/SegmentRow.h"

#include "ui/history/SegmentTimeline.h"
#include "ui/kit/ColorScheme.h"
#include "ui/text/HighlightedText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {
constexpr int kTimeWidth = 40;
constexpr int kSpacing = 12;
constexpr int kPadding = 10;

// Strips the front only, so blanks at the end of a text stay; a text of blanks alone becomes
// empty.
QString trimmedStart(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}
} // namespace

SegmentRow::SegmentRow(const Recording& recording, HistorySegment segment, const QList<qint64>& allSpeakerNumbers,
                       QWidget* parent)
    : WidgetBase(parent), m_segment(std::move(segment))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);

    m_time = new QLabel(SegmentTimeline::timeLabel(m_segment.start), this);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont timeFont = m_time->font();
    timeFont.setPointSizeF(11);
    timeFont.setWeight(QFont::Medium);
    m_time->setFont(timeFont);
    // Wide enough for "00:00" in the font shown (rows stay aligned) and for
    // a longer label of its own, so that no digit is cut.
    const QFontMetrics timeMetrics(timeFont);
    // The widest of three wins: if "00:00" measures 31 and the label itself 45, the width is the
    // maximum of 40, 33 and 47, so 47.
    m_time->setFixedWidth(std::max({kTimeWidth, timeMetrics.horizontalAdvance(QStringLiteral("00:00")) + 2,
                                    timeMetrics.horizontalAdvance(m_time->text()) + 2}));
    // The top margin depends on what stands beside the time: the speaker name, or the text
    // directly.
    m_time->setContentsMargins(0, m_segment.speaker ? 1 : 6, 0, 0);
    m_time->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_time, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    if (m_segment.speaker) {
        m_speaker = new QLabel(SegmentTimeline::speakerLabel(recording, *m_segment.speaker, allSpeakerNumbers), this);
        m_speaker->setTextFormat(Qt::PlainText);
        QFont speakerFont = m_speaker->font();
        speakerFont.setPointSizeF(13);
        speakerFont.setWeight(QFont::DemiBold);
        m_speaker->setFont(speakerFont);
        m_speaker->setContentsMargins(2, 0, 0, 0);
        m_speaker->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal, so eventFilter() watches for the release.
        m_speaker->installEventFilter(this);
        column->addWidget(m_speaker, 0, Qt::AlignLeft);
    }
    m_text = new HighlightedText(this);
    m_text->setFontSize(m_segment.segments.empty() ? 14 : 13);
    m_text->installEventFilter(this);
    column->addWidget(m_text);
    // The row layout takes ownership of the column, and the stretch gives it all the width the
    // time label leaves.
    row->addLayout(column, 1);
    applyPieces();
}

void SegmentRow::setPlayingPiece(std::optional<qsizetype> piece)
{
    // Skips rebuilding the pieces when the same piece is reported again.
    if (piece == m_playingPiece)
        return;
    m_playingPiece = piece;
    applyPieces();
}

void SegmentRow::applyPieces()
{
    QList<TextPiece> pieces;
    // Without timed segments the block is one plain piece in the default colours, and no playing
    // piece can be shown.
    if (m_segment.segments.empty()) {
        pieces << TextPiece{m_segment.text, std::nullopt, std::nullopt, 0.0, QMarginsF()};
        m_text->setPieces(pieces);
        return;
    }
    const auto colors = SegmentTimeline::pieceColors(colorSchemeOf(palette()) == ColorScheme::dark);
    const qsizetype count = qsizetype(m_segment.segments.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString& stored = m_segment.segments[std::size_t(i)].text;
        TextPiece piece;
        // Stored texts often start with a space of their own; the separator
        // below is the one blank between pieces.
        piece.text = trimmedStart(stored);
        // The index counts segments, not entries of `pieces`, where the separators make segment i
        // entry 2i. An empty value or an index out of range marks nothing.
        const bool playing = m_playingPiece == i;
        piece.textColor = playing ? colors.playingText : colors.otherText;
        if (playing)
            piece.backgroundColor = colors.playingBackground;
        piece.cornerRadius = 2;
        piece.padding = QMarginsF(2, 6, 2, 6);
        // Blanks go between pieces only: " Hello" and " world" become "Hello", " ", "world".
        pieces << piece;
        if (i + 1 < count)
            pieces << TextPiece{QStringLiteral(" "), QColor(Qt::white), std::nullopt, 0.0, QMarginsF()};
    }
    m_text->setPieces(pieces);
}

int SegmentRow::heightForWidth(int width) const
{
    // The total includes the layout's margins; -1 means the height does not depend on the width.
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void SegmentRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

bool SegmentRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_speaker && event->type() == QEvent::MouseButtonRelease) {
        // Returning true ends the event here, so a click on the name does not also count as a tap
        // on the block.
        emit speakerTapped();
        return true;
    }
    // The press is consumed as well, so it does not travel on to the row.
    if (watched == m_speaker && event->type() == QEvent::MouseButtonPress)
        return true;
    // The text takes presses for its selection; a click that selected
    // nothing is still a tap on the block.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease && m_text->selectedText().isEmpty())
        emit tapped();
    // The release is not consumed for the text, so the text widget still handles it after the tap
    // is reported.
    return QWidget::eventFilter(watched, event);
}

void SegmentRow::changeEvent(QEvent* event)
{
    // Colours are chosen for light or dark when the pieces are built, so a new palette needs new
    // pieces.
    if (event->type() == QEvent::PaletteChange)
        applyPieces();
    QWidget::changeEvent(event);
}

} // namespace velm

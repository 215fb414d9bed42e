#include "ui/meeting/list/MeetingRow.h"

#include "meeting/RecoveringMeetings.h"
#include "ui/history/RecordingDisplayMode.h"

#include <QFileInfo>
#include <QStringList>

#include "history/RecordingMetadata.h"
#include "ui/history/SearchHighlighter.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitColors.h"
#include "ui/meeting/MeetingStyle.h"

#include "velmomarkdown/PlainText.h"
#include "util/ContentBudget.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

int g_meetingRowPaints = 0;

QFont meetingRowFont(int pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QStringView meetingRowTrimmed(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n'); };
    while (start < end && blank(line[start]))
        ++start;
    while (end > start && blank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

/// At most what two lines of the widest row can show, so measuring and
/// painting the preview costs the same for a line of 2 MB as for a short one.
QString meetingRowShownPart(QStringView line)
{
    if (line.size() <= MeetingRow::kPreviewCharacters)
        return line.toString();
    qsizetype cut = MeetingRow::kPreviewCharacters;
    if (line[cut - 1].isHighSurrogate())
        --cut;
    return line.left(cut).toString() + QChar(0x2026);
}

/// Lays `text` out at `width` with at most `maximumLines` lines; the height used.
qreal meetingRowLayOut(QTextLayout& layout, qreal width, int maximumLines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (int count = 0; count < maximumLines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition({0, height});
        height += line.height();
    }
    layout.endLayout();
    return height;
}

/// `text` as `maximumLines` lines at `width` show it: when it runs on, the
/// last line ends with an ellipsis where it is cut.
QString meetingRowFitted(const QString& text, const QFont& font, qreal width, int maximumLines)
{
    QTextLayout layout(text, font);
    meetingRowLayOut(layout, width, maximumLines);
    if (layout.lineCount() == 0)
        return text;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const int lastStart = last.textStart();
    if (lastStart + last.textLength() >= text.size())
        return text;
    const QString rest = text.mid(lastStart).simplified() + QChar(0x2026);
    // Room left for the ellipsis even where the cut falls at a word's end.
    return text.left(lastStart) + QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width - 1);
}

} // namespace

MeetingRow::MeetingRow(Recording recording, QString fallbackTitle, QString searchText, QWidget* parent,
                       const RecoveringMeetings* recovering)
    : MeetingListCard(parent), m_recording(std::move(recording)), m_fallbackTitle(std::move(fallbackTitle)),
      m_searchText(std::move(searchText)), m_recovering(recovering)
{
    if (m_recording.metadata && recoveryStateOf(m_recording, recovering))
        m_recording.metadata->endedUnexpectedly = true;
    m_preview = shownPreview();
    if (recovering)
        connect(recovering, &RecoveringMeetings::changed, this, &MeetingRow::recoveryChanged);
    static const bool registered = [] {
        KitAccessibility::install();
        KitAccessibility::registerInterface("velm::MeetingRow", &makeMeetingListCardAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("MeetingRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(shownTitle());
    setAccessibleDescription(m_preview);
}

QString MeetingRow::shownPreview() const
{
    // The history's marks for a meeting cut off by a crash, then the meeting's own line.
    QStringList parts = recoveryMarks(m_recording, recoveryStateOf(m_recording, m_recovering.data()));
    QString line = previewLine(m_recording);
    // A search found the meeting by a word its preview may not show: the
    // line that holds it is shown instead, so the row can mark it.
    if (!m_searchText.trimmed().isEmpty() && SearchHighlighter::matchRanges(line, m_searchText).isEmpty()) {
        if (const QString match = matchLine(m_recording, m_searchText); !match.isEmpty())
            line = match;
    }
    if (!line.isEmpty())
        parts << line;
    return parts.join(QStringLiteral(" · "));
}

void MeetingRow::recoveryChanged(const QString& folderName)
{
    if (m_recording.folderPath.isEmpty() || QFileInfo(m_recording.folderPath).fileName() != folderName)
        return;
    // A recovery always marks its meeting as cut off; this copy learns it
    // now rather than when the list is next read.
    if (m_recording.metadata && recoveryStateOf(m_recording, m_recovering.data()))
        m_recording.metadata->endedUnexpectedly = true;
    m_preview = shownPreview();
    setAccessibleDescription(m_preview);
    updateGeometry();
    update();
}

QString MeetingRow::shownTitle() const
{
    // A row shows one line: a title past it is cut for the eye only.
    if (m_recording.metadata && m_recording.metadata->title)
        return ContentBudget::boundedLine(*m_recording.metadata->title);
    return m_fallbackTitle;
}

QString MeetingRow::previewLine(const Recording& recording)
{
    if (!recording.metadata)
        return {};
    const RecordingMetadata& metadata = *recording.metadata;
    const bool notes = metadata.llmResult && !metadata.llmResult->isEmpty();
    const QString& source = notes ? *metadata.llmResult : metadata.result;
    for (qsizetype start = 0; start < source.size();) {
        qsizetype end = source.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = source.size();
        const QStringView raw = QStringView(source).mid(start, end - start);
        start = end + 1;
        const QStringView line = meetingRowTrimmed(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("- [")))
            continue;
        if (!notes)
            return meetingRowShownPart(line);
        // The notes' Markdown shows as its text. Only the start of a long
        // line is read: a line of 2 MB costs what a short one does.
        qsizetype read = std::min(line.size(), 2 * kPreviewCharacters);
        if (read < line.size() && line[read - 1].isHighSurrogate())
            --read;
        const QString plain = velmomarkdown::PlainText::line(line.first(read));
        if (plain.isEmpty())
            continue;
        if (read < line.size() && plain.size() <= kPreviewCharacters)
            return plain + QChar(0x2026);
        return meetingRowShownPart(plain);
    }
    return {};
}

QString MeetingRow::shownPreview(const QString& preview, qreal width)
{
    return meetingRowFitted(preview, meetingRowFont(13, QFont::Normal), width, 2);
}

QString MeetingRow::matchLine(const Recording& recording, const QString& search)
{
    if (!recording.metadata)
        return {};
    const RecordingMetadata& metadata = *recording.metadata;
    const QStringList words = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // Where the meeting's search looks, the written notes first.
    const QString* sources[] = {metadata.llmResult ? &*metadata.llmResult : nullptr,
                                metadata.privateNotes ? &*metadata.privateNotes : nullptr, &metadata.result};
    constexpr qsizetype kLead = 40;
    for (const QString* source : sources) {
        if (!source)
            continue;
        // A plain find first: a long text is only taken apart around a hit.
        for (qsizetype from = 0; from < source->size();) {
            qsizetype hit = -1;
            for (const QString& word : words) {
                const qsizetype at = source->indexOf(word, from, Qt::CaseInsensitive);
                if (at >= 0 && (hit < 0 || at < hit))
                    hit = at;
            }
            if (hit < 0)
                break;
            const qsizetype start = source->lastIndexOf(QLatin1Char('\n'), hit) + 1;
            qsizetype end = source->indexOf(QLatin1Char('\n'), hit);
            if (end < 0)
                end = source->size();
            from = end + 1;
            QString line = meetingRowTrimmed(QStringView(*source).mid(start, end - start)).toString();
            const QList<SearchHighlighter::Range> ranges = SearchHighlighter::matchRanges(line, search);
            if (ranges.isEmpty())
                continue;
            qsizetype cut = std::max<qsizetype>(0, ranges.front().start - kLead);
            if (cut > 0) {
                // From the start of a word, marked as cut.
                const qsizetype space = line.indexOf(QLatin1Char(' '), cut);
                if (space >= 0 && space < ranges.front().start)
                    cut = space + 1;
                line = QChar(0x2026) + line.mid(cut);
            }
            return meetingRowShownPart(line);
        }
    }
    return {};
}

int MeetingRow::paintCount()
{
    return g_meetingRowPaints;
}

qreal MeetingRow::textWidth(int width) const
{
    return std::max(0, width - 2 * kShadowMargin - 2 * kPadding);
}

int MeetingRow::previewHeight(qreal width) const
{
    if (m_preview.isEmpty() || width <= 0)
        return 0;
    QTextLayout layout(m_preview, meetingRowFont(13, QFont::Normal));
    return int(std::ceil(meetingRowLayOut(layout, width, 2)));
}

int MeetingRow::heightForWidth(int width) const
{
    const QFontMetricsF title(meetingRowFont(13, QFont::Medium));
    int height = int(std::ceil(title.height()));
    if (!m_preview.isEmpty())
        height += 2 + previewHeight(textWidth(width));
    return height + 2 * kPadding + kShadowMargin + kShadowMargin / 3;
}

QSize MeetingRow::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void MeetingRow::paintEvent(QPaintEvent*)
{
    ++g_meetingRowPaints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintCard(painter);
    const ColorScheme colors = scheme();
    const bool dark = colors == ColorScheme::dark;
    const QRect card = cardRect();
    const qreal left = card.left() + kPadding;
    const qreal width = textWidth(this->width());
    const qreal top = card.top() + kPadding;

    // The time, kept whole, at the trailing edge.
    const QFont timeFont = meetingRowFont(11, QFont::Medium);
    const QFontMetricsF time(timeFont);
    const QFont titleFont = meetingRowFont(13, QFont::Medium);
    const QFontMetricsF title(titleFont);
    const qreal timeWidth = std::ceil(time.horizontalAdvance(m_recording.timeRangeString));
    // The time and the preview are read, not ornament: 4.5:1 on the card.
    const QColor secondaryInk = dark ? whiteAt(0.6) : blackAt(0.6);
    painter.setFont(timeFont);
    painter.setPen(secondaryInk);
    // On the title's baseline.
    const qreal baseline = top + title.ascent();
    painter.drawText(QPointF(left + width - timeWidth, baseline), m_recording.timeRangeString);

    // The title, one line, its matches marked.
    const qreal titleWidth = std::max<qreal>(0, width - timeWidth - 12);
    const QString titleText = title.elidedText(shownTitle(), Qt::ElideRight, titleWidth);
    QTextLayout titleLayout(titleText, titleFont);
    QList<QTextLayout::FormatRange> titleFormats = SearchHighlighter::highlightFormats(titleText, m_searchText);
    QTextCharFormat ink;
    ink.setForeground(MeetingStyle::color(MeetingStyle::Color::primaryText, colors));
    titleFormats.prepend({0, int(titleText.size()), ink});
    titleLayout.setFormats(titleFormats);
    meetingRowLayOut(titleLayout, titleWidth + 1, 1);
    titleLayout.draw(&painter, QPointF(left, top));

    if (!m_preview.isEmpty()) {
        const QString shown = shownPreview(m_preview, width);
        QTextLayout preview(shown, meetingRowFont(13, QFont::Normal));
        QList<QTextLayout::FormatRange> formats = SearchHighlighter::highlightFormats(shown, m_searchText);
        QTextCharFormat secondary;
        secondary.setForeground(secondaryInk);
        formats.prepend({0, int(shown.size()), secondary});
        preview.setFormats(formats);
        meetingRowLayOut(preview, width, 2);
        preview.draw(&painter, QPointF(left, top + std::ceil(title.height()) + 2));
    }
    emit shown(m_recording.id);
}

} // namespace velm

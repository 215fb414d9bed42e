/*
 * Builds a tooltip's column of labels: title, subtitle and, when given, a note. The subtitle and
 * note share one label style, and the subtitle's text is adjusted first so that its last word does
 * not wrap alone.
 */
#include "ui/kit/HoverTooltipCard.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    label->setWordWrap(true);
    // Text with angle brackets shows literally instead of being taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

} // namespace

// Replaces only the last space with a no-break one: "Show all open files" keeps "open files"
// together when it wraps. Text without a space comes back unchanged.
QString HoverTooltipCard::subtitleText(const QString& subtitle)
{
    QString text = subtitle;
    const qsizetype last = text.lastIndexOf(QLatin1Char(' '));
    if (last >= 0)
        text[last] = QChar(0x00A0);
    return text;
}

HoverTooltipCard::HoverTooltipCard(const QString& title, const QString& subtitle, std::optional<int> subtitleLines,
                                   const std::optional<QString>& note, QWidget* parent)
    : WidgetBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);

    m_subtitle = secondaryLabel(subtitleText(subtitle), this);
    // No count, or one of zero or less, leaves the height to the label and layout.
    if (subtitleLines && *subtitleLines > 0) {
        // The height of that many lines, even for a shorter text; the last
        // one with the font's full height, which can exceed the line spacing.
        const QFontMetrics metrics(m_subtitle->font());
        // For a count of 2 this is "Xg" twice, one per line, measured in a rectangle far larger
        // than the text needs.
        const QString lines = QStringList(*subtitleLines, QStringLiteral("Xg")).join(QLatin1Char('\n'));
        // With a line spacing of 16 and a measured height of 33, two lines get max(32, 33) = 33.
        m_subtitle->setFixedHeight(std::max(metrics.lineSpacing() * *subtitleLines,
                                            metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, lines).height()));
        // A shorter text starts at the first line of the reserved height; a label centres
        // vertically by default.
        m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addWidget(m_subtitle);
    if (note) {
        layout->addSpacing(6);
        m_note = secondaryLabel(*note, this);
        layout->addWidget(m_note);
    }
}

} // namespace velm

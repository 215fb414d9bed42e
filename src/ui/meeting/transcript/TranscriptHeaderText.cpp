#include "ui/meeting/transcript/TranscriptHeaderText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <memory>

namespace velm::TranscriptHeaderText {

namespace {

struct Laid {
    QTextLayout layout;
    qreal width = 0;
    qreal height = 0;
};

struct Kept {
    QHash<QString, std::shared_ptr<const Laid>> byKey;
    // The last font's part of the key: a row's two fonts alternate, and
    // spelling a font's key out costs more than comparing it.
    QFont lastFont;
    int lastDpi = -1;
    QString lastPrefix;
};

Kept& kept()
{
    static auto* const texts = new Kept; // main thread only; kept to the end
    return *texts;
}

// A meeting has a few speakers and one time per block: the cap only bounds
// a very long meeting's times.
constexpr qsizetype kMostKept = 512;

std::shared_ptr<const Laid> laidOut(const QFont& font, int dpi, const QString& text)
{
    Kept& texts = kept();
    if (texts.lastDpi != dpi || texts.lastFont != font) {
        // Metrics follow the device's resolution as well as the font.
        texts.lastFont = font;
        texts.lastDpi = dpi;
        texts.lastPrefix = font.key() + QChar(0x1f) + QString::number(dpi) + QChar(0x1f);
    }
    const QString key = texts.lastPrefix + text;
    if (const auto known = texts.byKey.constFind(key); known != texts.byKey.cend())
        return *known;
    if (texts.byKey.size() >= kMostKept)
        texts.byKey.clear();
    auto laid = std::make_shared<Laid>();
    // One line, as drawText lays out Qt::TextSingleLine: line breaks are spaces.
    QString line = text;
    for (QChar& c : line)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    laid->layout.setText(line);
    laid->layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    laid->layout.setTextOption(option);
    laid->layout.setCacheEnabled(true);
    if (line.isEmpty()) {
        laid->height = QFontMetricsF(font).height();
    } else {
        laid->layout.beginLayout();
        QTextLine first = laid->layout.createLine();
        first.setLineWidth(0x01000000);
        first.setPosition(QPointF(0, 0));
        laid->height = first.ascent() + first.descent(); // unrounded, as drawText centres it
        laid->width = first.naturalTextWidth();
        laid->layout.endLayout();
    }
    texts.byKey.insert(key, laid);
    return laid;
}

} // namespace

void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return;
    // The painter's font is the given one resolved for its device.
    painter.setFont(font);
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    const std::shared_ptr<const Laid> laid = laidOut(painter.font(), dpi, text);
    if (laid->layout.lineCount() == 0)
        return;
    const QRectF area(rect);
    const qreal yoff = (area.height() - laid->height) / 2;
    const QTextLine line = laid->layout.lineAt(0);
    // The clip follows the text's natural width, the place its advance.
    const auto offset = [&](qreal width) {
        if (alignment & Qt::AlignRight)
            return area.width() - width;
        if (alignment & Qt::AlignHCenter)
            return (area.width() - width) / 2;
        return qreal(0);
    };
    const QRectF bounds(area.x() + offset(laid->width), area.y() + yoff, laid->width, laid->height);
    const bool clip = !area.contains(bounds);
    const qreal xoff = offset(line.horizontalAdvance());
    if (clip) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(area.x() + xoff, area.y() + yoff));
    if (clip)
        painter.restore();
}

int keptCount()
{
    return int(kept().byKey.size());
}

} // namespace velm::TranscriptHeaderText

/*
 * Draws a rounded pill with an optional language label followed by a copy symbol, and positions it
 * against a code block's rectangle. sizeHint() and paintEvent() both build on languageText(),
 * labelFont() and the same spacing constants, so what is measured matches what is drawn. place()
 * takes its size from sizeHint() too.
 */
#include "ui/markdown/CodeBlockButton.h"

#include "ui/kit/SymbolIcons.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velm {

namespace {
constexpr double kSymbolSize = 10;
constexpr double kSpacing = 6;
constexpr double kHorizontalPadding = 8;
constexpr double kVerticalPadding = 4;
} // namespace

CodeBlockButton::CodeBlockButton(const CodeBlockSelection& selection, double topInset, double trailingInset,
                                 QWidget* parent)
    : ButtonBase(parent), m_selection(selection), m_topInset(topInset), m_trailingInset(trailingInset)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    //: Context: the button over a code block in a note that copies its code.
    setAccessibleName(tr("Copy code"));
    resize(sizeHint());
}

QString CodeBlockButton::languageText() const
{
    // A missing language and an empty one both give an empty string, which sizeHint() and
    // paintEvent() take to mean the symbol stands alone.
    return m_selection.language && !m_selection.language->isEmpty() ? m_selection.language->toUpper() : QString();
}

QFont CodeBlockButton::labelFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    return font;
}

QSize CodeBlockButton::sizeHint() const
{
    const QString text = languageText();
    double width = kSymbolSize;
    double height = kSymbolSize;
    if (!text.isEmpty()) {
        const QFontMetricsF metrics(labelFont());
        // A label 30 wide gives 10 + 30 + 6 = 46, and 62 with the padding on both sides.
        width += metrics.horizontalAdvance(text) + kSpacing;
        height = std::max(height, metrics.height());
    }
    return QSize(int(std::ceil(width + 2 * kHorizontalPadding)), int(std::ceil(height + 2 * kVerticalPadding)));
}

void CodeBlockButton::place()
{
    const QSize size = sizeHint();
    const QRectF block = m_selection.rect;
    // The block's rectangle has to be in the parent's coordinates, as setGeometry() expects. A
    // right edge at 600, an inset of 8 and a width of 62 put the pill at x = 530.
    setGeometry(int(std::round(block.right() - m_trailingInset - size.width())),
                int(std::round(block.top() + m_topInset)), size.width(), size.height());
}

void CodeBlockButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(pill, QColor(0, 0, 0, int(std::lround(0.3 * 255))));
    const QColor ink(255, 255, 255, int(std::lround(0.8 * 255)));
    double x = kHorizontalPadding;
    const QString text = languageText();
    if (!text.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(ink);
        const QFontMetricsF metrics(labelFont());
        // Centres the text's ascent and descent in the pill: height 20, ascent 9 and descent 3
        // give a baseline of 13, with text from 4 to 16.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text) + kSpacing;
    }
    SymbolIcons::paint(painter, QRectF(x, (height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize),
                       QStringLiteral("doc.on.doc"), ink);
}

} // namespace velm

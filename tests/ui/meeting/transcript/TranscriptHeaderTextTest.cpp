#include "ui/meeting/transcript/TranscriptHeaderText.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace velm;

namespace {

/// A row's header area drawn at `scale`, moved and faded as an entrance frame is.
QImage headerPicture(qreal scale, qreal offset, const std::function<void(QPainter&)>& paint)
{
    QImage image(QSize(160, 40) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.7);
    painter.translate(0, offset);
    painter.setPen(QColor(40, 90, 200));
    paint(painter);
    return image;
}

} // namespace

// The kept layouts draw the same pixels as drawText did, for the chip's
// centred label and the right-aligned time, at 1x and 2x, whole and
// fractional offsets, with text too wide or too tall for its box clipped alike.
TEST(TranscriptHeaderText, DrawsWhatDrawTextDrew)
{
    struct Case {
        QString text;
        QFont font;
        QRect rect;
        Qt::Alignment alignment;
    };
    const QRect chip(6, 8, 70, TranscriptRowPainter::kHeaderHeight);
    const QRect header(12, 8, 136, TranscriptRowPainter::kHeaderHeight);
    const std::vector<Case> cases{
        {QStringLiteral("Speaker 1"), TranscriptRowPainter::labelFont(), chip, Qt::AlignCenter},
        {QStringLiteral("Ana María"), TranscriptRowPainter::labelFont(), chip, Qt::AlignCenter},
        {QStringLiteral("A name much wider than its chip"), TranscriptRowPainter::labelFont(), chip, Qt::AlignCenter},
        {QStringLiteral("דנה כהן"), TranscriptRowPainter::labelFont(), chip, Qt::AlignCenter},
        {QStringLiteral("two\nlines"), TranscriptRowPainter::labelFont(), chip, Qt::AlignCenter},
        {QStringLiteral("12:34"), TranscriptRowPainter::timeFont(), header, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("1:02:03"), TranscriptRowPainter::timeFont(), header, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("tall"),
         [] {
             QFont font = TranscriptRowPainter::labelFont();
             font.setPixelSize(22);
             return font;
         }(),
         chip, Qt::AlignCenter},
    };
    for (const qreal scale : {1.0, 2.0})
        for (const qreal offset : {0.0, 3.37, 11.5})
            for (const Case& c : cases) {
                SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(scale) + "x, offset " +
                             std::to_string(offset));
                const QImage drawn = headerPicture(scale, offset, [&](QPainter& painter) {
                    painter.setFont(c.font);
                    painter.drawText(c.rect, int(c.alignment) | Qt::TextSingleLine, c.text);
                });
                ASSERT_NE(drawn, headerPicture(scale, offset, [](QPainter&) {})) << "drawText drew nothing";
                // Twice: laid out, then from the kept layout.
                for (int pass = 0; pass < 2; ++pass) {
                    const QImage kept = headerPicture(scale, offset, [&](QPainter& painter) {
                        TranscriptHeaderText::draw(painter, c.rect, c.alignment, c.font, c.text);
                    });
                    EXPECT_EQ(kept, drawn) << "pass " << pass;
                }
            }
}

// A text drawn again is not laid out again: it is kept once per font.
TEST(TranscriptHeaderText, KeepsEachTextOncePerFont)
{
    const QString text = QStringLiteral("Kept once 7f3a");
    const int before = TranscriptHeaderText::keptCount();
    for (int frame = 0; frame < 5; ++frame)
        headerPicture(1, frame * 0.5, [&](QPainter& painter) {
            TranscriptHeaderText::draw(painter, QRect(0, 0, 120, 16), Qt::AlignCenter,
                                       TranscriptRowPainter::labelFont(), text);
        });
    EXPECT_EQ(TranscriptHeaderText::keptCount(), before + 1);
    headerPicture(1, 0, [&](QPainter& painter) {
        TranscriptHeaderText::draw(painter, QRect(0, 0, 120, 16), Qt::AlignCenter, TranscriptRowPainter::timeFont(),
                                   text);
    });
    EXPECT_EQ(TranscriptHeaderText::keptCount(), before + 2);
}

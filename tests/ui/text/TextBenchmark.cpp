// Paint timings of the text inputs, run by hand: velm_text_benchmark
#include "ui/text/HighlightedText.h"
#include "ui/text/ResizingTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

using namespace velm;

namespace {

double bestPaint(QWidget& widget, qreal scale, const std::function<void()>& before = {})
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        image.fill(Qt::transparent);
        widget.render(&image);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    ResizingTextView editor;
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("A sentence of the prompt that the user keeps editing. ");
    editor.setText(text.left(5000));
    editor.resize(400, editor.heightForWidth(400));
    editor.show();
    editor.editor()->setFocus();
    QTest::qWait(50);
    // A keystroke: the text changes, the height is measured again, the box repaints.
    const double keystroke = bestPaint(editor, 2, [&] {
        QTest::keyClick(editor.editor(), Qt::Key_X);
        editor.heightForWidth(400);
    });
    std::printf("ResizingTextView, 5,000 characters: keystroke and repaint %.3f ms (budget 2 ms)\n", keystroke);

    HighlightedText highlighted;
    QList<TextPiece> pieces;
    for (int i = 0; i < 200; ++i) {
        TextPiece piece{QStringLiteral("piece %1 ").arg(i), {}, {}, {}, {}};
        if (i % 3 == 0)
            piece.backgroundColor = QColor(10, 132, 255, 70);
        pieces << piece;
    }
    highlighted.setPieces(pieces);
    highlighted.resize(500, highlighted.heightForWidth(500));
    std::printf("HighlightedText, 200 pieces at 2x: paint %.3f ms (budget 2 ms)\n", bestPaint(highlighted, 2));
    return 0;
}

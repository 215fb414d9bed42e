// Paint timings of the text inputs, run by hand: velm_text_benchmark
#include "ui/text/HighlightedText.h"
#include "ui/text/ResizingTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Paints the whole widget 30 times into an image and returns the fastest round in milliseconds,
// which keeps stray delays out of the figure. The callback runs before the timer starts, so its
// own cost is left out and just the work it leaves to the next paint is counted.
double bestPaint(QWidget& widget, qreal scale, const std::function<void()>& before = {})
{
    // The image is sized in device pixels: a widget 500 wide at scale 2 needs 1,000 pixels. The
    // ratio set below lets the widget still paint in its own coordinates.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        // Clearing is part of the measured time. Without it, translucent highlights would blend
        // over the previous round.
        image.fill(Qt::transparent);
        widget.render(&image);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // This must come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A prompt of 5,000 characters in sentences, one per line.
    ResizingTextView editor;
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("A sentence of the prompt that the user keeps editing.\n");
    // The sentence has 54 characters, so the loop stops at 93 copies, or 5,022 characters, and the
    // cut leaves a last line of 32.
    editor.setText(text.left(5000));
    editor.resize(400, editor.heightForWidth(400));
    editor.show();
    editor.editor()->setFocus();
    editor.editor()->moveCursor(QTextCursor::End);
    // Runs the event loop so that showing and focusing are handled before the timing starts.
    QTest::qWait(50);
    // A keystroke: the text changes, the height is measured again and the
    // changed line repaints (what the editor asks to be repainted).
    QImage image(editor.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    double keystroke = 1e9;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor.editor(), Qt::Key_X);
        // The result is dropped; the call is here for the cost of measuring.
        editor.heightForWidth(400);
        // The cursor rectangle covers just the caret, so it is widened by 400 to both sides to
        // take in the line wherever the caret stands. It is in viewport coordinates and has to be
        // mapped to the view before rendering.
        const QRect line = editor.editor()->cursorRect().adjusted(-400, -2, 400, 2);
        const QRegion region(QRect(editor.editor()->viewport()->mapTo(&editor, line.topLeft()), line.size()));
        editor.render(&image, region.boundingRect().topLeft(), region);
        keystroke = std::min(keystroke, timer.nsecsElapsed() / 1e6);
    }
    std::printf("ResizingTextView, 5,000 characters: keystroke, measure and repaint %.3f ms (budget 2 ms)\n",
                keystroke);
    velm::bench::benchAtMost("resizing-text-view-keystroke", keystroke, "ms", 2);

    HighlightedText highlighted;
    QList<TextPiece> pieces;
    for (int i = 0; i < 200; ++i) {
        TextPiece piece{QStringLiteral("piece %1 ").arg(i), {}, {}, {}, {}};
        // Highlights pieces 0, 3 and so on up to 198, 67 in all.
        if (i % 3 == 0)
            piece.backgroundColor = QColor(10, 132, 255, 70);
        pieces << piece;
    }
    highlighted.setPieces(pieces);
    highlighted.resize(500, highlighted.heightForWidth(500));
    const double highlightedMs = bestPaint(highlighted, 2);
    std::printf("HighlightedText, 200 pieces at 2x: paint %.3f ms (budget 2 ms)\n", highlightedMs);
    velm::bench::benchAtMost("highlighted-text-paint-2x", highlightedMs, "ms", 2);

    // Paints right after a change: a search typed on moves the highlights
    // over the same text; a selection dragged on changes the drawn text; new
    // text is laid out and drawn again.
    QList<TextPiece> shifted = pieces;
    // Moves the highlights to pieces 1, 4 and so on up to 199. That is again 67, so both lists
    // carry the same load and the same text.
    for (qsizetype i = 0; i < shifted.size(); ++i)
        shifted[i].backgroundColor = i % 3 == 1 ? std::optional<QColor>(QColor(10, 132, 255, 70)) : std::nullopt;
    bool moved = false;
    const double movedMs = bestPaint(highlighted, 2, [&] {
        // Alternating the lists makes each round a real change; setting the same list again would
        // leave nothing moved after the first round.
        moved = !moved;
        highlighted.setPieces(moved ? shifted : pieces);
    });
    std::printf("HighlightedText, 200 pieces at 2x: paint after the highlights moved %.3f ms\n", movedMs);
    velm::bench::benchFigure("highlighted-text-paint-2x-highlights-moved", movedMs, "ms");
    highlighted.setPieces(pieces);
    int selected = 0;
    // The second argument runs from 7 to 210 over the 30 rounds, well inside the 1,890 characters
    // of the text.
    const double selectedMs = bestPaint(highlighted, 2, [&] { highlighted.setSelection(0, selected += 7); });
    std::printf("HighlightedText, 200 pieces at 2x: paint after the selection grew %.3f ms\n", selectedMs);
    velm::bench::benchFigure("highlighted-text-paint-2x-selection-grew", selectedMs, "ms");
    // Empties the selection so that it does not add to the later figures.
    highlighted.setSelection(0, 0);
    QList<TextPiece> edited = pieces;
    bool changed = false;
    const double changedMs = bestPaint(highlighted, 2, [&] {
        changed = !changed;
        // Switches one piece in the middle between 10 and 18 characters, so the text after it
        // shifts in each round.
        edited[100].text = changed ? QStringLiteral("piece one hundred ") : pieces[100].text;
        highlighted.setPieces(edited);
    });
    std::printf("HighlightedText, 200 pieces at 2x: paint after the text changed %.3f ms\n", changedMs);
    velm::bench::benchFigure("highlighted-text-paint-2x-text-changed", changedMs, "ms");
    highlighted.setPieces(pieces);

    // The same text without its highlights: the share of the paint that is
    // Qt's glyph drawing alone.
    QList<TextPiece> plain = pieces;
    for (TextPiece& piece : plain)
        piece.backgroundColor.reset();
    highlighted.setPieces(plain);
    const double textOnlyMs = bestPaint(highlighted, 2);
    std::printf("HighlightedText, the same text without highlights at 2x: paint %.3f ms\n", textOnlyMs);
    velm::bench::benchFigure("highlighted-text-paint-2x-text-only", textOnlyMs, "ms");
    return 0;
}

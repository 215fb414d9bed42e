// Times the styled text surface on the offscreen platform: the restyle after
// one keystroke in a 10,000-line note (passes plus document update), the
// first full style of a 1,000-line note, and one paint of an 800 x 1,000
// viewport of mixed content. Run by hand or through scripts/bench.

#include "support/BenchFigure.h"
#include "ui/markdown/MarkdownDocumentPreparer.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include "velmomarkdown/TokenBuilder.h"
#include "velmomarkdown/Utf16Text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velm;
using namespace velmomarkdown;

namespace {

// Repeats seven one-line pieces in turn and puts a code fence, a table or a rule in place of a
// piece at some indices. The text depends on the line count alone, so two runs measure the same
// note. A fence or table added near the end is not cut short, so the note can run up to three
// lines past the count.
QString mixedNote(int lines)
{
    const QString pieces[] = {
        QStringLiteral("Meeting notes about the *roadmap* and **pricing** with [a link](https://x.y).\n"),
        QStringLiteral("\n"),
        QStringLiteral("- [ ] follow up with `team` on ==budget== www.example.com\n"),
        QStringLiteral("1. first point $x^2$ here\n"),
        QStringLiteral("> a quoted remark ~~struck~~\n"),
        QStringLiteral("## Section heading [[Note]]\n"),
        QStringLiteral("- a bullet with @Ann and [incomplete\n"),
    };
    QString text;
    int count = 0;
    for (int i = 0; count < lines; ++i) {
        // Index 0 divides by all three numbers, so the order of the tests makes each non-empty
        // note open with a fence. mixedNote(10) is that fence (3 lines) and then indices 1 to 7,
        // one line each.
        if (i % 97 == 0) {
            text += QStringLiteral("```js\nconst a = 1;\n```\n");
            count += 3;
        } else if (i % 89 == 0) {
            // The empty line closes the table; without it the next piece would be read as another
            // row.
            text += QStringLiteral("| h | i |\n|---|---|\n| 1 | 2 |\n\n");
            count += 4;
        } else if (i % 53 == 0) {
            text += QStringLiteral("---\n");
            ++count;
        } else {
            text += pieces[i % 7];
            ++count;
        }
    }
    return text;
}

// Swaps each paragraph separator for one newline, so the length stays the same and an offset into
// this string is also a cursor position in the document.
QString documentText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar(0x2029), u'\n');
    return text;
}

struct Surface {
    MarkdownEditorConfiguration config;
    BodyStyle body;
    Surface()
    {
        config.mention.colorsByName.insert(QStringLiteral("Ann"), ThemeColor::fixed(Qt::red));
        config.mention.backgroundAlpha = 0.2;
        body = MarkdownStyler::baseFontAndParagraphStyle(QStringLiteral("DejaVu Sans"), 13, config);
    }
    // Plans and applies the styles for the given ranges. The tokens come from the whole text even
    // when the ranges hold one paragraph, so their cost is part of every timed restyle. A caret of
    // -1 stands for no caret in the note.
    void restyle(MarkdownRunApplier& applier, const QString& text, std::vector<TextRange> ranges, int caret)
    {
        MarkdownStyler::Request request;
        request.text = text;
        request.ranges = std::move(ranges);
        request.body = body;
        request.caret = caret;
        request.configuration = &config;
        // The 780 matches the text width set on the bare documents below, so the plan and the
        // layout agree on the line width.
        request.layout = MarkdownStyler::LayoutMetrics{780, 0, 800, 0};
        const auto tokens = TokenBuilder::sharedMarkdownTokens(text);
        request.tokens = tokens;
        request.activeTokenIndices = TokenQueries::activeTokenIndices(caret, 0, *tokens, text, false);
        applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                      Appearance::light);
    }
};

// Takes a copy, so sorting leaves the caller's samples in order. With an even count it returns the
// upper of the two middle values: index 30 of 60. It needs at least one sample.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // A platform set from outside is kept. The choice must stand before QApplication is
    // constructed, which is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Fonts can be added only once the application exists, and they come before Surface, which
    // asks for DejaVu Sans in its constructor.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file));
    }
    Surface surface;

    // Keystroke in a 10,000-line note.
    {
        QTextDocument document;
        document.setPlainText(mixedNote(10000));
        document.setDefaultFont(surface.body.font);
        document.setTextWidth(780);
        MarkdownRunApplier applier(&document);
        QString text = documentText(document);
        // The whole note is styled and laid out once before any timing, so the samples hold the
        // work for one paragraph and not the first pass.
        surface.restyle(applier, text, {{0, int(text.size())}}, -1);
        (void)document.documentLayout()->documentSize();
        int at = int(text.size()) / 2;
        // The scan needs no bounds check: the note ends with a newline, so one is always found
        // from the middle on.
        while (text[at] != u'\n') {
            ++at;
        }
        at -= 5;
        std::vector<double> samples;
        for (int i = 0; i < 60; ++i) {
            // The keystroke itself (and Qt's layout of it) is the editor's;
            // the figure is the restyle that follows it.
            QTextCursor cursor(&document);
            cursor.setPosition(at);
            cursor.insertText(QStringLiteral("x"));
            (void)document.documentLayout()->documentSize();
            // The editor keeps the shown text beside the document, as here.
            text.insert(at, u'x');
            // The caret now stands after the typed letter. With an insert at 100 it is 101, and
            // the paragraph is looked up from the letter itself, {100, 1}.
            ++at;
            QElapsedTimer timer;
            timer.start();
            const TextRange paragraph = utf16::paragraphRange(text, {at - 1, 1});
            surface.restyle(applier, text, {paragraph}, at);
            (void)document.documentLayout()->documentSize();
            // The size query just before makes Qt finish the layout the new formats call for, so
            // the sample includes it.
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double ms = median(samples);
        // The paragraph count is that of the last restyle alone, while the time is the median of
        // all sixty.
        std::printf("keystroke restyle, 10,000 lines: %.3f ms median (touched %d paragraphs)\n", ms,
                    applier.lastTouchedBlocks());
        // What Qt's own layout costs for one format change in this note, the
        // floor under any restyle that writes into the document.
        std::vector<double> floor;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            QTextCursor cursor(&document);
            // Selects two of the letters typed above, which end at the caret.
            cursor.setPosition(at - 3);
            cursor.setPosition(at - 1, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            // Italic goes on in even rounds and off in odd ones, so no round repeats the format
            // the one before it set.
            format.setFontItalic(i % 2 == 0);
            cursor.mergeCharFormat(format);
            (void)document.documentLayout()->documentSize();
            floor.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("one format change alone, 10,000 lines: %.3f ms median\n", median(floor));
        bench::benchFigure("qt format change 10k lines", median(floor), "ms");
        bench::benchBelow("markdown keystroke restyle 10k lines", ms, "ms", 5);
    }

    // First full style of a 1,000-line note, and of the largest note the
    // editor styles in place on the GUI thread: it prepares larger ones on a
    // worker.
    {
        // Each round gets a new document and applier and emptied token caches, all before the
        // timer starts. Otherwise rounds two to seven could reuse the tokens of the first. Filling
        // the document is not timed.
        const auto firstFullStyle = [&surface](const QString& note) {
            std::vector<double> samples;
            for (int i = 0; i < 7; ++i) {
                QTextDocument document;
                document.setPlainText(note);
                document.setDefaultFont(surface.body.font);
                document.setTextWidth(780);
                MarkdownRunApplier applier(&document);
                TokenBuilder::resetCaches();
                QElapsedTimer timer;
                timer.start();
                surface.restyle(applier, note, {{0, int(note.size())}}, -1);
                (void)document.documentLayout()->documentSize();
                samples.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            return median(samples);
        };
        const QString note = mixedNote(1000);
        const double ms = firstFullStyle(note);
        std::printf("first full style, 1,000 lines: %.2f ms median\n", ms);
        if (MarkdownDocumentPreparer::worthPreparing(note)) {
            std::printf("  the editor never styles this note (%lld units) at once on the GUI thread: it styles it "
                        "on a worker, or in slices; the largest note it styles at once there follows\n",
                        static_cast<long long>(note.size()));
        }
        bench::benchBelow("markdown first full style 1k lines", ms, "ms", 100);
        int lines = 1000;
        // Shortens the note ten lines at a time until the preparer would leave it to the GUI
        // thread, stopping at 10 lines whatever it answers. If the 1,000-line note already passes,
        // the loop does not run and the same note is measured again.
        while (lines > 10 && MarkdownDocumentPreparer::worthPreparing(mixedNote(lines))) {
            lines -= 10;
        }
        const QString inPlace = mixedNote(lines);
        const double inPlaceMs = firstFullStyle(inPlace);
        std::printf("first full style in place, %d lines (%lld units): %.2f ms median\n", lines,
                    static_cast<long long>(inPlace.size()), inPlaceMs);
        bench::benchBelow("markdown first full style largest in place", inPlaceMs, "ms", 100);
    }

    // One paint of an 800 x 1,000 viewport.
    {
        MarkdownTextEdit edit;
        edit.setConfiguration(surface.config);
        edit.resize(800, 1000);
        edit.show();
        const QString note = mixedNote(1000);
        edit.setPlainText(note);
        edit.document()->setDefaultFont(surface.body.font);
        MarkdownRunApplier applier(edit.document());
        surface.restyle(applier, note, {{0, int(note.size())}}, -1);
        QImage image(edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // One paint goes untimed, so that work done only on the first paint stays out of the
        // samples.
        edit.viewport()->render(&image);
        std::vector<double> samples;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            edit.viewport()->render(&image);
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double ms = median(samples);
        std::printf("paint of an 800 x 1,000 viewport: %.2f ms median\n", ms);
        bench::benchBelow("markdown viewport paint 800x1000", ms, "ms", 8);
    }
    return 0;
}

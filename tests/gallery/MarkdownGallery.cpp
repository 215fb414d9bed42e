// The Markdown editor's styled surface in the gallery, through fake image and
// LaTeX services.
#include "MarkdownGallery.h"

#include "ViewGallery.h"

#include "ui/markdown/CodeBlockButton.h"
#include "ui/markdown/MarkdownRunApplier.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/WideTableOverlay.h"
#include "ui/motion/MotionClock.h"

#include "velmomarkdown/TokenBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace velm::gallery {

using namespace velmomarkdown;

namespace {

class GalleryLatex final : public LatexRenderer {
public:
    std::optional<LatexRenderResult> render(const QString& latex, double fontSize,
                                            const MarkdownEditorTheme&) const override
    {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(int(std::round(fontSize)));
        font.setItalic(true);
        const QFontMetricsF metrics(font);
        // Leaves two pixels on either side, as the text is drawn at x = 2. An advance of 37.2
        // gives 38 + 4 = 42 logical pixels, thus 84 in the image.
        const QSizeF size(std::ceil(metrics.horizontalAdvance(latex)) + 4, std::ceil(metrics.height()));
        QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        // From here the painter works in logical units on an image with twice as many pixels; the
        // ratio has to be set before painting starts.
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor(0x8a, 0x2b, 0xe2));
        painter.drawText(QPointF(2, metrics.ascent()), latex);
        painter.end();
        // The text baseline lies at the ascent, so about the font's descent hangs below it; that
        // amount is returned negated.
        return LatexRenderResult{image, size, -metrics.descent()};
    }
};

class GalleryImages final : public EmbeddedImageProvider {
public:
    std::optional<QImage> image(const EmbeddedImageRequest&) const override
    {
        // A new QImage has undefined contents. Here 480 by 200 pixels at ratio 2 make 240 by 100
        // logical ones, which the gradient covers completely, so no clearing is needed. The width
        // equals the 240 written in kNote.
        QImage image(480, 200, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 240, 100);
        gradient.setColorAt(0, QColor(0x3b, 0x82, 0xf6));
        gradient.setColorAt(1, QColor(0x10, 0xb9, 0x81));
        painter.fillRect(QRectF(0, 0, 240, 100), gradient);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 240, 100), Qt::AlignCenter, QStringLiteral("diagram"));
        return image;
    }
    Fingerprint fingerprint() const override { return Fingerprint(1); }
};

// The caret pictures find their places by searching this text for literal pieces and taking the
// first hit. Rewording a construct, or adding an earlier one with the same characters, moves those
// carets.
const QString kNote = QStringLiteral(
    "# Meeting notes\n"
    "Some **bold**, *italic*, ~~struck~~, ==marked== and `code`, a [link](example.com), a [[Roadmap]] and "
    "www.example.com.\n"
    "\n"
    "> A quoted line\n"
    "> > quoted inside a quote\n"
    "\n"
    "- a bullet\n"
    "- [ ] an open task for @Ann\n"
    "- [x] a finished task\n"
    "1. a numbered item\n"
    "\n"
    "---\n"
    "\n"
    "```py\n"
    "print(\"hello\")\n"
    "```\n"
    "\n"
    "An inline formula $x^2 + y^2$ in a sentence.\n"
    "\n"
    "$$\n"
    "E = mc^2\n"
    "$$\n"
    "\n"
    "![[diagram|240]]\n"
    "\n"
    "| Name | Role |\n"
    "|---|:---:|\n"
    "| Ann | Lead |\n"
    "| Bo | *Design* |\n");

// Drives a MarkdownTextEdit directly: the constructor fills it, and style() does the formatting,
// which a caller can repeat once the widget is shown. A caret of -1 means none: the edit is then
// read-only, with its cursor at 0 and no width to draw.
class NoteView : public QWidget {
public:
    NoteView(ColorScheme scheme, const QString& text, QSize size, int caret = -1,
             std::optional<double> readingWidth = std::nullopt)
    {
        resize(size);
        config.services.latex = std::make_shared<GalleryLatex>();
        config.services.images = std::make_shared<GalleryImages>();
        config.mention.colorsByName.insert(QStringLiteral("Ann"), ThemeColor::fixed(QColor(0xd9, 0x46, 0xef)));
        config.mention.backgroundAlpha = 0.15;
        config.readingWidth = readingWidth;
        appearance = scheme == ColorScheme::dark ? Appearance::dark : Appearance::light;
        edit = new MarkdownTextEdit(this);
        edit->setFrameStyle(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setGeometry(readingWidth ? 40 : 0, 0, readingWidth ? int(*readingWidth) : size.width(), size.height());
        // From here the order counts: the configuration is complete, the text goes in before a
        // cursor can be placed in it, and style() comes last because it needs the document and the
        // width of the edit.
        edit->setConfiguration(config);
        edit->setAppearance(appearance);
        edit->setPlainText(text);
        edit->setReadOnly(caret < 0);
        QTextCursor cursor(edit->document());
        cursor.setPosition(std::max(caret, 0));
        edit->setTextCursor(cursor);
        edit->setCursorWidth(caret < 0 ? 0 : 1);
        style(text, caret);
    }

    // Formats the whole document anew. The text must be the one the edit holds, since the tokens
    // and ranges are offsets into it.
    void style(const QString& text, int caret)
    {
        const BodyStyle body = MarkdownStyler::baseFontAndParagraphStyle(QStringLiteral("DejaVu Sans"), 13, config);
        edit->document()->setDefaultFont(body.font);
        QPalette palette = paletteFor(appearance == Appearance::dark ? ColorScheme::dark : ColorScheme::light);
        palette.setColor(QPalette::Text, config.theme.resolve(config.theme.bodyText, appearance));
        // The edit's background takes the window colour, so it doesn't stand out from the view
        // around it.
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
        MarkdownRunApplier applier(edit->document());
        MarkdownStyler::Request request;
        request.text = text;
        request.ranges = {{0, int(text.size())}};
        request.body = body;
        request.caret = caret;
        request.configuration = &config;
        request.appearance = appearance;
        request.devicePixelRatio = 2;
        // The margin counts on both sides: at a margin of 4, an edit 640 wide leaves 632 for the
        // text.
        const double width = edit->width() - 2 * edit->document()->documentMargin();
        request.layout = MarkdownStyler::LayoutMetrics{width, 0, double(edit->width()), 0};
        request.tokens = TokenBuilder::sharedMarkdownTokens(text);
        // This is what makes the caret pictures differ: the tokens around the caret count as
        // active. Without a caret the last argument is true.
        request.activeTokenIndices = TokenQueries::activeTokenIndices(caret, 0, *request.tokens, text, caret < 0);
        // Asking for the document size afterwards forces the layout to finish, so that positions
        // read next belong to the new formatting.
        applier.apply(MarkdownStyler::plan(request), {body.font, body.paragraph, config.theme.bodyText}, config.theme,
                      appearance);
        (void)edit->document()->documentLayout()->documentSize();
    }

    MarkdownEditorConfiguration config;
    Appearance appearance = Appearance::light;
    MarkdownTextEdit* edit = nullptr;
};

// The offset moves the position into the construct: 3 into "**bold**" lies behind the b. A missing
// needle gives offset - 1, a place near the start and not an error, so needles must match the note
// exactly.
int positionOf(const QString& text, const QString& needle, int offset = 1)
{
    return int(text.indexOf(needle)) + offset;
}

} // namespace

void shootMarkdownEditor(const MarkdownShootFunction& shoot, ColorScheme scheme)
{
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    const QSize size(640, 760);
    {
        NoteView note(scheme, kNote, size);
        shoot(QStringLiteral("markdown-note"), QStringLiteral("caret-away"), note);
    }
    // The offsets choose the spot: 5 gets past both markers of the inner quote, 3 in the task lies
    // just behind the opening bracket, and 3 in the rule is the end of its line.
    const std::pair<const char*, int> carets[] = {
        {"heading", positionOf(kNote, QStringLiteral("# Meeting"), 3)},
        {"emphasis", positionOf(kNote, QStringLiteral("**bold**"), 3)},
        {"link", positionOf(kNote, QStringLiteral("[link]"), 2)},
        {"quote", positionOf(kNote, QStringLiteral("> > quoted"), 5)},
        {"task", positionOf(kNote, QStringLiteral("- [ ] an open"), 3)},
        {"code-block", positionOf(kNote, QStringLiteral("print("), 2)},
        {"rule", positionOf(kNote, QStringLiteral("---\n"), 3)},
        {"formula", positionOf(kNote, QStringLiteral("E = mc"), 2)},
        {"image", positionOf(kNote, QStringLiteral("![[diagram"), 3)},
        {"table", positionOf(kNote, QStringLiteral("| Ann"), 3)},
    };
    for (const auto& [name, caret] : carets) {
        NoteView note(scheme, kNote, size, caret);
        shoot(QStringLiteral("markdown-note"), QStringLiteral("caret-in-") + QLatin1String(name), note);
    }

    // Task boxes mid-toggle, on an injected clock.
    double now = 50;
    setMotionClockForTesting([&now] { return now; });
    for (const double progress : {0.0, 0.5, 1.0}) {
        NoteView note(scheme, QStringLiteral("- [ ] write the summary\n- [ ] send it round\n"), QSize(320, 70));
        TaskCheckboxInteraction& interaction = note.edit->checkboxInteraction();
        interaction.beginToggleAnimation(0, true);
        if (progress > 0) {
            interaction.advanceAnimations();
            // Eased progress p after t = 1 - (1 - p)^(1/3) of the duration.
            now += (1 - std::cbrt(1 - std::min(progress, 0.999999))) * TaskCheckboxInteraction::kDuration;
        }
        shoot(QStringLiteral("markdown-checkbox"), QStringLiteral("progress-%1").arg(progress), note);
    }
    // Takes the injected clock out again while the variable it reads still exists, so the pictures
    // below don't run on it.
    setMotionClockForTesting({});

    {
        const QString wide =
            QStringLiteral("A wide table scrolls sideways:\n\n| Region | Q1 | Q2 | Q3 | Q4 | Owner | Notes |\n"
                           "|---|---|---|---|---|---|---|\n"
                           "| North | 120 | 135 | 150 | 171 | Ann | steady growth all year |\n"
                           "| South | 98 | 91 | 104 | 118 | Bo | recovered after the spring |\n\nAfter.\n");
        NoteView note(scheme, wide, QSize(420, 260));
        // Laid out at its real width first: overlays follow the layout.
        note.show();
        note.style(wide, -1);
        note.edit->updateWideTableOverlays();
        for (WideTableOverlay* overlay : note.edit->wideTableOverlays()) {
            // The scroll bar limits this to its range, so a table less than 60 pixels too wide is
            // scrolled only to its end.
            overlay->horizontalScrollBar()->setValue(60);
        }
        shoot(QStringLiteral("markdown-wide-table"), QStringLiteral("overlay"), note);
    }
    {
        const QString code = QStringLiteral("```json\n{\n  \"name\": \"Ann\"\n}\n```\n\n```\nplain block\n```\n");
        NoteView note(scheme, code, QSize(420, 200));
        note.show();
        note.style(code, -1);
        const auto tokens = TokenBuilder::markdownTokens(code);
        int id = 0;
        for (const MarkdownToken& token : tokens) {
            if (token.kind != MarkdownTokenKind::codeBlock) {
                continue;
            }
            QRectF rect = note.edit->rangeRect(token.range.location, token.range.length);
            // The rectangle of the text depends on the length of the code; stretched from margin
            // to margin it no longer does. With a margin of 4 and a width of 420 it runs from 4 to
            // 416.
            rect.setLeft(note.edit->document()->documentMargin());
            rect.setRight(note.edit->width() - note.edit->document()->documentMargin());
            // The viewport becomes the parent, so the buttons are deleted along with the note.
            auto* button = new CodeBlockButton({id++, rect, TokenQueries::codeBlockLanguage(token, code),
                                                code.mid(token.contentRange.location, token.contentRange.length)},
                                               8, 8, note.edit->viewport());
            button->place();
            button->show();
        }
        shoot(QStringLiteral("markdown-code-block"), QStringLiteral("copy-button"), note);
    }
}

} // namespace velm::gallery

// The embeddable Markdown editor in the gallery, with a fake spell checker
// (the picture only needs marks, not a dictionary).
#include "MarkdownEditorGallery.h"

#include "ViewGallery.h"

#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownFindController.h"
#include "ui/markdown/MarkdownSpellMarker.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/markdown/MentionPopup.h"
#include "ui/markdown/ScrollingHeaderController.h"
#include "ui/motion/MotionClock.h"
#include "vocabulary/SpellChecker.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velm::gallery {

using namespace velmomarkdown;

namespace {

class GallerySpelling final : public SpellChecker {
public:
    bool hasDictionary(const QString&) override { return true; }
    bool isPersonalWord(const QString&, const QString&) override { return false; }
    bool isCorrectlySpelled(const QString& word, const QString&) override
    {
        // The comparison is case-sensitive, so "Recieved" with a capital would count as correct.
        // Words outside the list pass, in whatever language is asked for.
        return !QStringList{u"recieved"_s, u"definately"_s, u"tommorow"_s}.contains(word);
    }
};

// Shared by the header, find and raw-source pictures, so a change here alters them together. The
// find picture searches it for "the", which occurs on several lines.
const QString kEditorNote =
    QStringLiteral("## Decisions\n"
                   "- Ship the **beta** on Friday with ==release notes==\n"
                   "- [ ] Ann writes the summary\n"
                   "- Review `config.yaml` with @Ann\n"
                   "\n"
                   "> The launch moves only if the tests fail.\n"
                   "\n"
                   "Follow-up in [[Planning|node-1]] and [the tracker](https://example.com).\n");

// Starting point for the editors below; callers change fields on the returned copy before they
// construct the widget. The two find colours differ so that the current match stands out from the
// others.
MarkdownEditorInputs baseInputs(ColorScheme scheme, const QString& text)
{
    MarkdownEditorInputs in;
    in.text = text;
    in.documentId = u"gallery"_s;
    // Registered by shootMarkdownEditorWidget before the first editor is built; without the family
    // Qt substitutes another one and text widths change.
    in.fontName = u"DejaVu Sans"_s;
    in.fontSize = 13;
    in.appearance = scheme == ColorScheme::dark ? Appearance::dark : Appearance::light;
    in.configuration.textInsets = {16, 12};
    in.configuration.mention.colorsByName.insert(u"Ann"_s, ThemeColor::fixed(QColor(0xd9, 0x46, 0xef)));
    in.configuration.mention.backgroundAlpha = 0.15;
    in.configuration.theme.findMatchHighlight = ThemeColor::fixed(QColor(0xfa, 0xcc, 0x15));
    in.configuration.theme.findCurrentMatchHighlight = ThemeColor::fixed(QColor(0xfb, 0x92, 0x3c));
    return in;
}

class GalleryHeader final : public QWidget {
public:
    explicit GalleryHeader(ColorScheme scheme)
    {
        setAutoFillBackground(true);
        setPalette(paletteFor(scheme));
        // The layout is installed on the header, so labels created without a parent become its
        // children and are deleted with it.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto* title = new QLabel(u"Weekly sync"_s);
        QFont font = title->font();
        font.setPixelSize(20);
        font.setBold(true);
        title->setFont(font);
        layout->addWidget(title);
        // Collapsed, the header shows its title only: the lines below are cut off by design.
        for (const QString& line : {u"Ann, Bo, Kim \u00b7 32 minutes"_s, u"Summary written from the transcript"_s}) {
            auto* label = new QLabel(line);
            label->setProperty("elidesByDesign", true);
            layout->addWidget(label);
        }
    }
    // The height is fixed at 110 rather than taken from the labels, while the width still comes
    // from the layout. Collapsing to 44 therefore takes away 66 pixels, and the 12 pixel top
    // margin and 20 pixel title still fit.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 110}; }
};

// Showing the widget and running pending events gives the editor its size before the caller sets
// up a state. The viewport is a widget of its own and needs its own background fill.
void prepare(MarkdownEditorWidget& widget, ColorScheme scheme, QSize size)
{
    widget.setPalette(paletteFor(scheme));
    widget.setAutoFillBackground(true);
    widget.viewport()->setAutoFillBackground(true);
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
}

// The location counts characters in the document and must not lie past its end, as Qt refuses such
// a position. The separate cursor has no effect on the editor until setTextCursor hands it over.
void placeCaret(MarkdownEditorWidget& widget, int location)
{
    QTextCursor cursor(widget.textEdit().document());
    cursor.setPosition(location);
    widget.textEdit().setTextCursor(cursor);
}

} // namespace

void shootMarkdownEditorWidget(const MarkdownShootFunction& shoot, ColorScheme scheme)
{
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    const QSize size(520, 420);
    {
        double now = 100;
        // The clock reads now by reference, so it is removed at the end of the block while the
        // variable still exists.
        setMotionClockForTesting([&now] { return now; });
        MarkdownEditorInputs in = baseInputs(scheme, kEditorNote);
        in.header = new GalleryHeader(scheme);
        in.headerCollapsedHeight = 44;
        MarkdownEditorWidget widget(in);
        prepare(widget, scheme, size);
        shoot(u"markdown-editor"_s, u"header-expanded"_s, widget);
        // The collapse starts at 100 on the injected clock. Moving the clock by the full duration
        // and then calling advance() brings it to its end without waiting. The same inputs are
        // reused, so only headerExpanded differs.
        in.headerExpanded = false;
        widget.applyInputs(in);
        now += ScrollingHeaderController::kAnimationSeconds;
        widget.headerController().advance();
        shoot(u"markdown-editor"_s, u"header-collapsed"_s, widget);
        setMotionClockForTesting({});
    }
    {
        MarkdownEditorInputs in = baseInputs(scheme, QString());
        in.placeholder = u"Write private notes"_s;
        MarkdownEditorWidget widget(in);
        prepare(widget, scheme, QSize(520, 160));
        shoot(u"markdown-editor"_s, u"placeholder"_s, widget);
    }
    {
        MarkdownEditorWidget widget(baseInputs(scheme, kEditorNote));
        prepare(widget, scheme, size);
        widget.find().runQuery(u"the"_s, 1);
        shoot(u"markdown-editor"_s, u"find-highlights"_s, widget);
    }
    for (const int count : {3, 8}) {
        MarkdownEditorInputs in = baseInputs(scheme, u"Action items for "_s);
        const QStringList names{u"Ann"_s, u"Bo"_s, u"Kim"_s, u"Lena"_s, u"Mo"_s, u"Noor"_s, u"Ola"_s, u"Pia"_s};
        const QColor colors[] = {QColor(0xd9, 0x46, 0xef), QColor(0x25, 0x63, 0xeb), QColor(0x05, 0x96, 0x69),
                                 QColor(0xea, 0x58, 0x0c)};
        // Removes the Ann entry set by baseInputs, so the map holds just the first 3 or 8 names.
        // With four colours, indices 4 to 7 repeat them: Mo gets Ann's colour.
        in.configuration.mention.colorsByName.clear();
        for (int i = 0; i < count; ++i) {
            in.configuration.mention.colorsByName.insert(names[i], ThemeColor::fixed(colors[i % 4]));
        }
        MarkdownEditorWidget widget(in);
        prepare(widget, scheme, QSize(520, 120));
        placeCaret(widget, int(in.text.size()));
        widget.textEdit().setFocus();
        // Key events open the list the way typing does. The caret was put behind the trailing
        // space, so the @ doesn't touch a word.
        QTest::keyClicks(&widget.textEdit(), u"@"_s);
        QTest::keyClick(&widget.textEdit(), Qt::Key_Down);
        MentionPopup* popup = widget.coordinator().mentions().popup();
        if (popup) {
            popup->setPalette(paletteFor(scheme));
            shoot(u"markdown-mention-list"_s, u"%1-names"_s.arg(count), *popup);
        }
    }
    {
        // Declared before the editor, whose inputs carry a raw pointer to it, so it is destroyed
        // after the editor.
        GallerySpelling spelling;
        MarkdownEditorInputs in = baseInputs(
            scheme, u"We recieved the draft and will definately reply tommorow.\n`recieved` stays unmarked in code.\n"_s);
        in.spellChecker = &spelling;
        MarkdownEditorWidget widget(in);
        prepare(widget, scheme, QSize(520, 120));
        widget.spelling().update();
        shoot(u"markdown-editor"_s, u"spelling-marks"_s, widget);
    }
    {
        MarkdownEditorInputs in = baseInputs(scheme, kEditorNote);
        in.configuration.rawSourceMode = true;
        MarkdownEditorWidget widget(in);
        prepare(widget, scheme, size);
        shoot(u"markdown-editor"_s, u"raw-source"_s, widget);
    }
}

} // namespace velm::gallery

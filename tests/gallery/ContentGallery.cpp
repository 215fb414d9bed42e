// The text inputs and the content views in the gallery.
#include "ViewGallery.h"

#include "ui/kit/InlineTextField.h"
#include "ui/text/AutoGrowingTextField.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/text/SearchableTopBar.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTest>

namespace velm::gallery {

namespace {

/// A plate in the appearance's window colour around a text input, with a
/// pill behind it as the owners draw it.
class FieldPlate : public QWidget {
public:
    // The layout reparents the field to the plate, which then deletes it, so the field must come
    // from the heap. With margins of 12 and 6 the default 240 by 40 plate leaves 216 by 28 for the
    // field.
    explicit FieldPlate(QWidget* field)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->addWidget(field);
        resize(240, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pill's tint follows the window colour of the palette, not a passed scheme. A white
        // window has lightness 1.0 and gets faint black, a black one has 0.0 and gets faint white.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 12));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
    }
};

void shootPlainField(const Shooter& shoot)
{
    // Makes a new field and plate for every state, so nothing leaks between them. The prepare step
    // runs after the field is inside its plate, since some states must show the plate before they
    // can focus the field.
    auto shootField = [&](const QString& state, auto prepare) {
        auto* field = new PlainInputField;
        field->setPlaceholderText(QStringLiteral("Search vocabulary"));
        FieldPlate plate(field);
        prepare(*field, plate);
        shoot(QStringLiteral("plain-field"), state, plate);
    };
    shootField(QStringLiteral("rest"), [](PlainInputField&, QWidget&) {});
    shootField(QStringLiteral("focused"), [](PlainInputField& field, QWidget& plate) {
        field.setText(QStringLiteral("Kubernetes"));
        // A widget in a hidden window cannot take the focus yet, so the plate is shown first. The
        // event loop then delivers what showing and focusing have queued.
        plate.show();
        field.setFocus();
        QApplication::processEvents();
    });
    shootField(QStringLiteral("composing"), [](PlainInputField& field, QWidget& plate) {
        field.setText(QStringLiteral("Trip to "));
        plate.show();
        field.setFocus();
        QList<QInputMethodEvent::Attribute> attributes;
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        // The format covers positions 0 to 5, the whole five-letter preedit. The preedit is not
        // committed, so the field's own text stays at the words before it. sendEvent delivers at
        // once, so no event loop turn is needed.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, 5, underline);
        QInputMethodEvent preedit(QStringLiteral("Kyōto"), attributes);
        QApplication::sendEvent(&field, &preedit);
    });
    shootField(QStringLiteral("disabled"), [](PlainInputField& field, QWidget&) {
        field.setText(QStringLiteral("Read only"));
        field.setEnabled(false);
    });
}

void shootEditor(const Shooter& shoot)
{
    // The host is sized after prepare has run, because the text and the line limit decide the
    // height.
    auto shootEditorState = [&](const QString& state, auto prepare) {
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* view = new ResizingTextView;
        view->setPlaceholder(QStringLiteral("Describe the style of the text"));
        layout->addWidget(view);
        prepare(*view, host);
        // QWidget gives -1 when its layout has no height for a width, and then the height comes
        // from the view itself. At a width of 280 the two side margins of 10 leave 260 for the
        // view, and the 20 added back are the top and bottom margins.
        host.resize(280, host.heightForWidth(280) > 0 ? host.heightForWidth(280) : view->heightForWidth(260) + 20);
        shoot(QStringLiteral("text-editor"), state, host);
    };
    shootEditorState(QStringLiteral("rest"), [](ResizingTextView&, QWidget&) {});
    shootEditorState(QStringLiteral("several-lines"), [](ResizingTextView& view, QWidget&) {
        view.setText(QStringLiteral("Write in short sentences.\nKeep the speaker's words.\nNo emoji."));
    });
    shootEditorState(QStringLiteral("line-limit"), [](ResizingTextView& view, QWidget&) {
        // Four lines are set against a limit of three, and the third is longer than the box, so
        // one picture shows both the cut-off line and the hidden one.
        view.setLineLimit(3);
        view.setText(QStringLiteral("First line of the prompt\nSecond line of the prompt\nThird line that goes on "
                                    "and on past the edge of the box\nFourth line, hidden"));
    });
    shootEditorState(QStringLiteral("focused"), [](ResizingTextView& view, QWidget& host) {
        view.setText(QStringLiteral("Focused editor"));
        host.show();
        host.activateWindow();
        (void)QTest::qWaitForWindowActive(&host);
        // The waits around this line are bounded and their results are dropped. On a desktop that
        // does not activate windows the picture is still taken, just without a full focus ring.
        view.editor()->setFocus();
        (void)QTest::qWaitFor([&] { return view.focusRing() >= 1.0; }, 1000);
    });
    shootEditorState(QStringLiteral("read-only"), [](ResizingTextView& view, QWidget&) {
        view.setEditable(false);
        view.setText(QStringLiteral("Read-only text can be selected and copied."));
    });
}

void shootHighlighted(const Shooter& shoot)
{
    // The pieces are set before the resize because the height follows from the text at the given
    // width. Pieces are filled by position, with empty braces for the members a piece leaves at
    // their default.
    auto shootText = [&](const QString& state, const QList<TextPiece>& pieces, int width) {
        HighlightedText text;
        text.setPieces(pieces);
        text.resize(width, text.heightForWidth(width));
        shoot(QStringLiteral("marked-text"), state, text);
    };
    shootText(QStringLiteral("rest"),
              {{QStringLiteral("We shipped the "), {}, {}, {}, {}},
               {QStringLiteral("new release"), QColor(0x0a, 0x84, 0xff), {}, {}, {}},
               {QStringLiteral(" on Friday."), {}, {}, {}, {}}},
              300);
    // Shared by the marked pieces of the tinted and the wrapped picture, so both are drawn with
    // the same padding.
    const QMarginsF history(2, 6, 2, 6);
    shootText(QStringLiteral("tinted"),
              {{QStringLiteral("Ask "), {}, {}, {}, {}},
               {QStringLiteral("Mariana"), {}, QColor(255, 196, 0, 90), 2.0, history},
               {QStringLiteral(" about the "), {}, {}, {}, {}},
               {QStringLiteral("quarterly numbers"), {}, QColor(10, 132, 255, 70), 2.0, history},
               {QStringLiteral("."), {}, {}, {}, {}}},
              320);
    // A width of 190, against 320 for the tinted text, makes the long marked phrase likely to run
    // over a line end, which shows how its background is split.
    shootText(QStringLiteral("wrapped"),
              {{QStringLiteral("The meeting moved to "), {}, {}, {}, {}},
               {QStringLiteral("Thursday afternoon at three o'clock"), {}, QColor(52, 199, 89, 90), 2.0, history},
               {QStringLiteral(" in the big room."), {}, {}, {}, {}}},
              190);
}

void shootSmallInputs(const Shooter& shoot)
{
    {
        auto* field = new AutoGrowingTextField;
        field->setPlainText(QStringLiteral("A field that grows\nwith every line\nup to its cap"));
        FieldPlate plate(field);
        // Replaces the plate's default height of 40, which is meant for a single line. The 12 are
        // the plate's top and bottom margins of 6 each, so the field gets exactly the height it
        // asks for.
        plate.resize(260, field->sizeHint().height() + 12);
        shoot(QStringLiteral("auto-growing-field"), QStringLiteral("rest"), plate);
    }
    {
        SearchableTopBar bar;
        auto* search = new PlainInputField;
        search->setPlaceholderText(QStringLiteral("Search recordings"));
        bar.setContent(new FieldPlate(search));
        bar.setSidebarCollapsed(true, false);
        bar.resize(420, SearchableTopBar::kHeight);
        shoot(QStringLiteral("searchable-top-bar"), QStringLiteral("rest"), bar);
    }
    {
        InlineTextField inline_(QStringLiteral("Standup notes"));
        inline_.resize(240, 28);
        // The hover state is reached by a made-up enter event, so no real pointer is needed. The
        // wait afterwards runs the event loop and gives a hover animation time to finish.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&inline_, &enter);
        QTest::qWait(260);
        shoot(QStringLiteral("inline-text-field"), QStringLiteral("hover"), inline_);
    }
}

} // namespace

// The scheme is ignored, since the plates read the application's palette. The four groups share no
// widgets and can be reordered.
void renderContentViews(ColorScheme, const Shooter& shoot)
{
    shootPlainField(shoot);
    shootEditor(shoot);
    shootHighlighted(shoot);
    shootSmallInputs(shoot);
}

} // namespace velm::gallery

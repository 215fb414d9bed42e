/*
 * Builds the instructions part of the mode editor: the prompt field, three context checkboxes and
 * the list of input and output examples. A user action goes through the session's edit, and the
 * session's modeChanged then calls refresh, which copies the mode back into the widgets. Example
 * rows are tied to positions and not to examples, so refresh adds or removes rows at the end and
 * refills the texts. It fills text with signals blocked, and the text handlers compare before they
 * write, which keeps the two directions from feeding each other.
 */
#include "ui/modes/ModeInstructionsSection.h"

#include "ui/kit/InfoButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/modes/ContextCheckbox.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/settings/MultilineTextField.h"
#include "ui/text/ResizingTextView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace velm {

namespace {

// `secondary` borrows the placeholder colour from the palette the label has at this moment. Word
// wrap is on, so a caller that needs a single line turns it off afterwards.
QLabel* label(const QString& text, QWidget* parent, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setWeight(weight);
    made->setFont(font);
    made->setWordWrap(true);
    if (secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        made->setPalette(palette);
    }
    return made;
}

/// The tertiary "xmark.circle.fill" of an example row.
class DeleteExampleButton final : public QPushButton {
public:
    explicit DeleteExampleButton(QWidget* parent) : QPushButton(parent)
    {
        setFlat(true);
        KitFocusRing::attach(this, 4);
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr("Delete this example"));
        setAccessibleName(tr("Delete this example"));
    }

protected:
    // The base class painting is not called, so no button frame or pressed look is drawn here. The
    // one pixel inset leaves a 14 by 14 icon in the 16 by 16 button.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tertiary = palette().color(QPalette::WindowText);
        tertiary.setAlphaF(0.3);
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), QStringLiteral("xmark.circle.fill"),
                           tertiary);
    }
};

// The placeholder doubles as the accessible name, so a screen reader can tell the input from the
// output editor whatever they contain.
ResizingTextView* exampleEditor(const QString& placeholder, QWidget* parent)
{
    auto* editor = new ResizingTextView(parent);
    editor->setPlaceholder(placeholder);
    editor->setEditable(true);
    editor->setSelectable(true);
    editor->setScrollable(false);
    editor->setLineLimit(0);
    editor->setTextFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    editor->setCanHaveNewLineCharacters(true);
    editor->setGreedyWidth(true);
    editor->setCornerRadius(8);
    editor->setContentPadding(QMargins(10, 6, 10, 6));
    editor->setShowsFocusRing(true);
    editor->setFocusesNextByTab(true);
    editor->setAccessibleName(placeholder);
    return editor;
}

} // namespace

QString ModeInstructionsSection::contextHelp()
{
    return tr("If enabled, details about your system and active app will be included in the prompt.\n\nApplication "
              "context will grab information about the application currently in use and the information present on "
              "the screen, in your prompt refer to it as 'Application Context'.\n\nClipboard context will grab the "
              "content you copied within the 3 seconds before starting the recording. In your prompt refer to it as "
              "'Clipboard context'\n\nSelected text will grab the text you have highlighted or selected when "
              "starting the recording. In your prompt refer to it as 'Selected text'.");
}

ModeInstructionsSection::ModeInstructionsSection(ModeEditorSession& editor, QWidget* parent)
    : WidgetBase(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("ModeInstructionsSection"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(tr("Custom instructions"), this, QFont::Medium));
    header->addWidget(
        label(tr("Adjust the transcript to your style using natural language."), this, QFont::Normal, true));
    stack->addLayout(header);

    m_instructions = new MultilineTextField(tr("Describe how you'd like the AI to process your transcribed text..."),
                                            {74, 500, 0, 55}, this);
    m_instructions->setObjectName(QStringLiteral("ModeInstructionsField"));
    m_instructions->setAccessibleName(tr("Custom instructions"));
    // The editor inside takes the keyboard: a screen reader names what it types into.
    m_instructions->editor()->setAccessibleName(tr("Custom instructions"));
    // Filled before the connection below, so the first fill cannot come back as an edit.
    m_instructions->setText(m_editor.mode().prompt);
    connect(m_instructions, &MultilineTextField::textChanged, this, [this](const QString& text) {
        // Skips text the mode already holds. After a real edit, refresh finds the field equal to
        // the prompt and does not set it again while the user types.
        if (text != m_editor.mode().prompt)
            m_editor.edit([&](Mode& mode) { mode.prompt = text; });
    });
    stack->addWidget(m_instructions);

    auto* context = new QHBoxLayout;
    context->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setSpacing(5);
    QLabel* contextTitle = label(tr("Context"), this, QFont::Medium);
    contextTitle->setWordWrap(false);
    QFont titleFont = contextTitle->font();
    titleFont.setPixelSize(13);
    contextTitle->setFont(titleFont);
    title->addWidget(contextTitle);
    title->addWidget(new InfoButton(contextHelp(), 300, std::nullopt, this));
    context->addLayout(title);
    context->addStretch(1);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(20);
    m_application = new ContextCheckbox(tr("Application"), this);
    m_clipboard = new ContextCheckbox(tr("Copied text"), this);
    m_selection = new ContextCheckbox(tr("Selected text"), this);
    const std::initializer_list<std::pair<ContextCheckbox*, bool Mode::*>> fields{
        {m_application, &Mode::contextFromActiveApplication},
        {m_clipboard, &Mode::contextFromClipboard},
        {m_selection, &Mode::contextFromSelection}};
    for (const auto& [box, field] : fields) {
        boxes->addWidget(box);
        // setChecked does not emit clicked, so refresh can set the boxes without starting an edit.
        // The handler flips the stored flag and does not read the box; refresh then sets the box
        // from the mode.
        connect(box, &QAbstractButton::clicked, this,
                [this, field = field] { m_editor.edit([field](Mode& mode) { mode.*field = !(mode.*field); }); });
    }
    context->addLayout(boxes);
    stack->addLayout(context);

    m_examples = new QVBoxLayout;
    m_examples->setSpacing(16);
    stack->addLayout(m_examples);

    m_addExample = new QPushButton(tr("Add example"), this);
    m_addExample->setObjectName(QStringLiteral("AddExampleButton"));
    m_addExample->setFlat(true);
    KitFocusRing::attach(m_addExample, 4);
    m_addExample->setCursor(Qt::PointingHandCursor);
    QFont small = m_addExample->font();
    small.setPixelSize(13);
    m_addExample->setFont(small);
    QPalette secondary = m_addExample->palette();
    secondary.setColor(QPalette::ButtonText, secondary.color(QPalette::PlaceholderText));
    m_addExample->setPalette(secondary);
    connect(m_addExample, &QPushButton::clicked, this, &ModeInstructionsSection::addExample);
    auto* addLine = new QHBoxLayout;
    addLine->addWidget(m_addExample);
    addLine->addStretch(1);
    stack->addLayout(addLine);

    connect(&m_editor, &ModeEditorSession::modeChanged, this, &ModeInstructionsSection::refresh);
    // Makes the first fill: sets the boxes and creates rows for the examples the mode already has.
    refresh();
}

ResizingTextView* ModeInstructionsSection::inputEditor(int row) const
{
    // A row outside the list gives null: with two rows, both -1 and 2 do.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).input : nullptr;
}

ResizingTextView* ModeInstructionsSection::outputEditor(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).output : nullptr;
}

QPushButton* ModeInstructionsSection::deleteButton(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).remove : nullptr;
}

void ModeInstructionsSection::addExample()
{
    // Only the mode changes here. The session emits modeChanged before edit returns, and refresh
    // appends the empty row, so the new editors exist once this call ends.
    m_editor.edit([](Mode& mode) { mode.promptExamples.append(PromptExample{QUuid::createUuid(), {}, {}}); });
}

// Removes the example, not its own row: with A, B and C, deleting row 1 leaves A and C, so refresh
// drops the third row and refills row 1 with C.
void ModeInstructionsSection::deleteExample(int row)
{
    m_editor.edit([row](Mode& mode) {
        if (row >= 0 && row < mode.promptExamples.size())
            mode.promptExamples.removeAt(row);
    });
}

// Builds the widgets for position `index` with empty editors; refresh puts the row in the layout
// and fills it. The handlers keep `index` for the row's whole life, which holds because rows are
// added and taken only at the end.
ModeInstructionsSection::Row ModeInstructionsSection::makeRow(int index)
{
    Row row;
    row.widget = new QWidget(this);
    row.widget->setObjectName(QStringLiteral("ExampleRow"));
    auto* stack = new QVBoxLayout(row.widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* inputPart = new QVBoxLayout;
    inputPart->setSpacing(5);
    auto* inputTitle = new QHBoxLayout;
    inputTitle->addWidget(label(tr("Spoken input"), row.widget));
    inputTitle->addStretch(1);
    row.remove = new DeleteExampleButton(row.widget);
    inputTitle->addWidget(row.remove);
    inputPart->addLayout(inputTitle);
    row.input = exampleEditor(tr("An example of your dictated voice input"), row.widget);
    inputPart->addWidget(row.input);
    stack->addLayout(inputPart);

    auto* outputPart = new QVBoxLayout;
    outputPart->setSpacing(5);
    outputPart->addWidget(label(tr("AI Output"), row.widget));
    row.output = exampleEditor(tr("An example of the output you want from the AI language model"), row.widget);
    outputPart->addWidget(row.output);
    stack->addLayout(outputPart);

    // Each row writes the example at its own position.
    connect(row.remove, &QPushButton::clicked, this, [this, index] { deleteExample(index); });
    connect(row.input, &ResizingTextView::textChanged, this, [this, index](const QString& text) {
        // The bound check ignores text from a row whose example is already gone. `index` needs no
        // lower check, as refresh passes the current row count.
        if (index < m_editor.mode().promptExamples.size() && m_editor.mode().promptExamples.at(index).input != text)
            m_editor.edit([&](Mode& mode) { mode.promptExamples[index].input = text; });
    });
    connect(row.output, &ResizingTextView::textChanged, this, [this, index](const QString& text) {
        if (index < m_editor.mode().promptExamples.size() && m_editor.mode().promptExamples.at(index).output != text)
            m_editor.edit([&](Mode& mode) { mode.promptExamples[index].output = text; });
    });
    return row;
}

void ModeInstructionsSection::refresh()
{
    const Mode& mode = m_editor.mode();
    if (m_instructions->text() != mode.prompt) {
        const QSignalBlocker quiet(m_instructions);
        m_instructions->setText(mode.prompt);
    }
    m_application->setChecked(mode.contextFromActiveApplication);
    m_clipboard->setChecked(mode.contextFromClipboard);
    m_selection->setChecked(mode.contextFromSelection);

    const int wanted = int(mode.promptExamples.size());
    // At most one of the two loops runs. Rows go from the end, so those left keep the positions
    // their handlers captured.
    while (m_rows.size() > wanted) {
        Row gone = m_rows.takeLast();
        gone.widget->hide();
        // The row may hold the delete button whose click is being handled right now, so it is
        // hidden at once and destroyed later from the event loop. Deleting it here would free the
        // button during its own signal.
        gone.widget->deleteLater();
    }
    while (m_rows.size() < wanted) {
        // The count before appending is the new row's position: with one row and three wanted, the
        // calls get 1 and 2.
        Row row = makeRow(int(m_rows.size()));
        m_examples->addWidget(row.widget);
        m_rows.append(row);
    }
    for (int i = 0; i < wanted; ++i) {
        const PromptExample& example = mode.promptExamples.at(i);
        for (auto [editor, text] : {std::pair{m_rows[i].input, example.input}, {m_rows[i].output, example.output}}) {
            // Equal text is skipped, so the editor being typed in is not reset; after a deletion,
            // the rows whose text moved up are rewritten.
            if (editor->text() == text)
                continue;
            // `mode` and `example` refer to the session's live copy, which an edit replaces, so a
            // fill in this loop must not start one.
            const QSignalBlocker quiet(editor);
            editor->setText(text);
        }
    }
    // "Add example" stays even with no example: it is the only way to add the first one.
}

} // namespace velm

#include "ui/meeting/notes/MeetingTitleField.h"

#include "ui/kit/KitFocusRing.h"
#include "ui/meeting/notes/MeetingCoveredTexts.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace velm {

void MeetingTitleField::setFieldName(const QString& name)
{
    setAccessibleName(name);
    editor()->setAccessibleName(name);
}

MeetingTitleField::MeetingTitleField(QWidget* parent) : ResizingTextView(parent)
{
    setLineLimit(kLineLimit);
    setCanHaveNewLineCharacters(true);
    setReservesNextLine(false);
    setShowsFocusRing(false);
    setBackgroundColor(QColor(0, 0, 0, 0));
    setStrokeColor(QColor(0, 0, 0, 0));
    setContentPadding({});
    setCornerRadius(0);
    setFocusesNextByTab(false);
    // Reached by Tab, the title shows the ring buttons show.
    KitFocusRing::attach(this, 6)->followFocusOf(editor());
    setOnInsertNewline([this] { return moveToNotes(false); });
    setOnTab([this] { return moveToNotes(true); });
    editor()->viewport()->installEventFilter(this);
    connect(this, &ResizingTextView::textChanged, this, [this](const QString& text) { m_inputs.text = text; });
}

void MeetingTitleField::applyInputs(const MeetingTitleInputs& inputs)
{
    // A title past the longest shown is cut for the screen and kept whole in
    // the meeting: it is not edited here, so the cut never reaches the disk.
    const bool tooLong = inputs.text.size() > kLongestShownTitle;
    const bool editable = inputs.isEditable && !inputs.readOnly && !tooLong;
    // Another meeting, or no longer editable: any editing ends.
    if ((inputs.identity != m_identity || !editable) && editor()->hasFocus())
        editor()->clearFocus();
    const bool editing = editor()->hasFocus();
    const QString shown = text();
    m_inputs = inputs;
    m_identity = inputs.identity;
    QFont font = QApplication::font();
    font.setPointSizeF(inputs.fontSize);
    font.setWeight(QFont::DemiBold);
    setTextFont(font);
    setPlaceholder(inputs.placeholder);
    setEditable(editable);
    setSelectable(true);
    const QString wanted = tooLong ? shortenedTitle(inputs.text) : inputs.text;
    if (!editing && shown != wanted)
        setText(wanted);
    else if (editing)
        m_inputs.text = shown;
}

QString MeetingTitleField::shortenedTitle(const QString& title)
{
    if (title.size() <= kLongestShownTitle)
        return title;
    qsizetype end = kLongestShownTitle;
    if (title.at(end - 1).isHighSurrogate())
        --end;
    // The field ends its third line with an ellipsis itself.
    return title.left(end);
}

namespace {

bool handingOnByTab = false;

} // namespace

bool MeetingTitleField::isHandingOnByTab()
{
    return handingOnByTab;
}

bool MeetingTitleField::moveToNotes(bool byTab)
{
    editor()->clearFocus();
    if (m_inputs.onMoveToNotes) {
        const bool outer = handingOnByTab;
        handingOnByTab = byTab;
        m_inputs.onMoveToNotes();
        handingOnByTab = outer;
    }
    return true;
}

bool MeetingTitleField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor()->viewport() && event->type() == QEvent::MouseButtonPress && m_inputs.onFocus)
        m_inputs.onFocus();
    return ResizingTextView::eventFilter(watched, event);
}

} // namespace velm

namespace velm {

void MeetingTitleField::showEvent(QShowEvent* event)
{
    ResizingTextView::showEvent(event);
    MeetingCoveredTexts::enrol(*this, [this](bool covered) {
        if (covered) {
            editor()->clearFocus();
            editor()->setReadOnly(true);
            editor()->setTextInteractionFlags(Qt::NoTextInteraction);
        } else {
            // Back to what the last inputs said.
            setEditable(m_inputs.isEditable && !m_inputs.readOnly);
        }
    });
}

void MeetingTitleField::commitComposition()
{
    QPlainTextEdit* edit = editor();
    const QTextLayout* layout = edit ? edit->textCursor().block().layout() : nullptr;
    const QString composing = layout ? layout->preeditAreaText() : QString();
    if (composing.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(composing);
    QApplication::sendEvent(edit, &commit);
    // The input method drops its own copy, so the text is not committed twice.
    if (edit->hasFocus())
        QGuiApplication::inputMethod()->reset();
}

} // namespace velm

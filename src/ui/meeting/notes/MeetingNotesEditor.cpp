#include "ui/meeting/notes/MeetingNotesEditor.h"

#include "ui/kit/KitFocusRing.h"
#include "ui/meeting/notes/MeetingCoveredTexts.h"

#include "ui/markdown/LazyDocumentLayout.h"
#include "ui/markdown/MarkdownDocumentPreparer.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/MentionCompletionController.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/notes/MeetingCompletedInk.h"
#include "ui/meeting/notes/MeetingTaskCheckboxCursor.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "velmomarkdown/ListEditing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kFocusRingRadius = 6;

using velmomarkdown::MarkdownEditorConfiguration;
using velmomarkdown::ThemeColor;

const QString kBold = QStringLiteral("bold");
const QString kItalic = QStringLiteral("italic");
const QString kInsertTodo = QStringLiteral("insertTodo");
const QString kToggleTodo = QStringLiteral("toggleTodo");

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

MarkdownEditorInputs markdownInputs(const MeetingNotesEditorInputs& in, const MeetingNotesCommandScope& scope,
                                    velmomarkdown::CommandBus& bus, const QWidget* owner)
{
    MarkdownEditorInputs out;
    out.text = in.text;
    out.configuration = MeetingNotesEditor::editorConfiguration(in, scope);
    out.fontName = QApplication::font().family();
    out.fontSize = in.fontSize;
    out.appearance = in.dark ? velmomarkdown::Appearance::dark : velmomarkdown::Appearance::light;
    out.documentId = in.documentId;
    out.isEditable = in.editable && !in.readOnly;
    out.placeholder = in.placeholder;
    out.commandBus = &bus;
    out.retainedScrollDocumentIds = QSet<QString>{in.documentId};
    out.keptDocumentLayouts = MeetingNotesEditor::kKeptDocumentLayouts;
    if (in.isCursorExcluded) {
        // The editor asks in global coordinates; the owner knows its window.
        out.isCursorExcluded = [predicate = in.isCursorExcluded, owner](QPoint global) {
            const QWidget* window = owner->window();
            return predicate(window ? window->mapFromGlobal(global) : global);
        };
    }
    return out;
}

} // namespace

MeetingNotesEditor::MeetingNotesEditor(const MeetingNotesEditorInputs& inputs, velmomarkdown::CommandBus& bus,
                                       QWidget* parent, AppendedTextFade::Clock clock)
    : WidgetBase(parent), m_inputs(inputs), m_bus(bus)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new MarkdownEditorWidget(markdownInputs(m_inputs, m_scope, m_bus, this), this);
    layout->addWidget(m_editor);
    m_fade = new AppendedTextFade(m_editor->textEdit(), std::move(clock));
    m_checkboxCursor = new MeetingTaskCheckboxCursor(m_editor->textEdit(), m_editor->coordinator(), this);
    // Reached by Tab, the notes show the ring buttons show.
    KitFocusRing::attach(this, kFocusRingRadius)->followFocusOf(&m_editor->textEdit());
    m_fade->setParent(this);
    m_knownText = m_editor->textEdit().document()->toRawText();
    m_editConnection =
        connect(&m_editor->textEdit(), &QTextEdit::textChanged, this, &MeetingNotesEditor::trackAppendedText);
    bindDocument();
    connect(m_editor, &MarkdownEditorWidget::textEditChanged, this, &MeetingNotesEditor::followTextEdit);
    // The shown text edit may get another document (also without a switch
    // of text edits); the ink follows it.
    connect(&m_editor->coordinator(), &MarkdownEditorCoordinator::documentReplaced, this,
            &MeetingNotesEditor::bindDocument);
    connect(m_editor, &MarkdownEditorWidget::storedTextChanged, this, [this](const QString& stored) {
        // Behind, out of sight, it cannot be typed into: what it holds is no
        // edit of the user's (a long note may be let go there).
        if (m_behind)
            return;
        m_inputs.text = stored;
        emit textChanged(stored);
    });
    performFocusRequest();
}

void MeetingNotesEditor::commitComposition()
{
    m_editor->textEdit().commitPreedit();
}

MeetingNotesEditor::~MeetingNotesEditor()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    // The editor may still signal while it is torn down; our members go first.
    disconnect(m_editConnection);
    disconnect(m_editor, nullptr, this, nullptr);
    disconnect(&m_editor->coordinator(), nullptr, this, nullptr);
    if (m_inkedDocument)
        disconnect(m_inkedDocument, nullptr, this, nullptr);
    delete m_checkboxCursor;
    delete m_fade;
    delete m_editor;
}

void MeetingNotesEditor::applyInputs(const MeetingNotesEditorInputs& inputs)
{
    const bool switching = inputs.documentId != m_inputs.documentId;
    m_inputs = inputs;
    // Another editor of the same note was typed into. Out of sight in a
    // window on screen, this one takes the text when it is shown again:
    // bringing a long note in again on every key held up the typing
    // editor's keys. It cannot take a key before it is shown, so it never
    // saves the text it had over the newer one.
    const bool hold = !switching && !isVisible() && window()->isVisible() &&
                      m_inputs.text != m_editor->coordinator().lastSyncedText();
    pushInputs(switching, hold);
    performFocusRequest();
}

void MeetingNotesEditor::catchUp()
{
    if (m_behind)
        pushInputs(false, false);
}

void MeetingNotesEditor::pushInputs(bool switching, bool holdText)
{
    MarkdownEditorInputs markdown = markdownInputs(m_inputs, m_scope, m_bus, this);
    if (holdText) {
        // Shown again, it takes the whole note anew: a long one it had is let
        // go meanwhile, not held beside the newer one.
        const QString& had = m_editor->coordinator().lastSyncedText();
        markdown.text = had.size() > MarkdownDocumentPreparer::kLeastPreparedUnits ? QString() : had;
    }
    // Text caught up with is no text appended before the eyes.
    const bool caughtUp = m_behind && !holdText;
    m_behind = holdText;
    if (m_inputs.fadesAppendedText && m_knownTextStale) {
        m_knownText = m_editor->textEdit().document()->toRawText();
        m_knownTextStale = false;
    }
    m_switchingDocument = switching || caughtUp;
    m_editor->applyInputs(markdown);
    m_switchingDocument = false;
    if (switching || caughtUp) {
        m_knownText = m_inputs.fadesAppendedText ? m_editor->textEdit().document()->toRawText() : QString();
        m_knownTextStale = !m_inputs.fadesAppendedText;
    }
    bindDocument();
}

void MeetingNotesEditor::followTextEdit(MarkdownTextEdit* edit)
{
    if (!edit)
        return;
    // The edit left holds a document kept for later; nothing of ours acts on it.
    disconnect(m_editConnection);
    m_editConnection = connect(edit, &QTextEdit::textChanged, this, &MeetingNotesEditor::trackAppendedText);
    m_fade->setTextEdit(*edit);
    m_checkboxCursor->setTextEdit(*edit);
    KitFocusRing::attach(this, kFocusRingRadius)->followFocusOf(edit);
    m_knownText = edit->document()->toRawText();
    bindDocument();
    if (const MeetingCoveredTexts* covers = MeetingCoveredTexts::of(*this); covers && covers->isCovered()) {
        edit->setReadOnly(true);
        edit->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    emit textEditChanged(edit);
}

QColor MeetingNotesEditor::completedInk() const
{
    return MeetingStyle::color(MeetingStyle::Color::completedTaskInk)
        .resolved(m_inputs.dark ? ColorScheme::dark : ColorScheme::light);
}

void MeetingNotesEditor::bindDocument()
{
    QTextDocument* document = m_editor->textEdit().document();
    if (document == m_inkedDocument)
        return;
    if (m_inkedDocument)
        disconnect(m_inkedDocument, nullptr, this, nullptr);
    m_inkedDocument = document;
    // The edited paragraphs get the completed ink again once the editor has styled them.
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (m_inkNext > position)
            m_inkNext = std::max(position, m_inkNext + added - removed);
        if (m_inkedDocument)
            MeetingCompletedInk::apply(*m_inkedDocument, position, added, completedInk());
    });
    m_inkNext = 0;
    inkNextBlocks();
}

void MeetingNotesEditor::inkNextBlocks()
{
    // A note of a few hundred thousand lines is inked in turns, from its
    // start; the edits made meanwhile move where the next turn starts.
    constexpr qint64 kInkTurnMilliseconds = 4;
    constexpr int kBlocksBetweenClockChecks = 256;
    QTextDocument* document = m_inkedDocument;
    if (!document || m_inkNext < 0)
        return;
    const QColor ink = completedInk();
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document->findBlock(m_inkNext);
    // Inking a block makes its own layout, which the lazy layout makes only
    // for blocks shown: there, blocks with nothing to ink are passed over.
    const bool lazy = LazyDocumentLayout::of(document) != nullptr;
    for (int done = 1; block.isValid(); block = block.next(), ++done) {
        if (!lazy || MeetingCompletedInk::holdsStruckText(block))
            MeetingCompletedInk::applyToBlock(block, ink);
        if (done % kBlocksBetweenClockChecks == 0 && clock.elapsed() >= kInkTurnMilliseconds) {
            block = block.next();
            break;
        }
    }
    if (!block.isValid()) {
        m_inkNext = -1;
        return;
    }
    m_inkNext = block.position();
    QTimer::singleShot(0, this, [this, document = QPointer<QTextDocument>(document)] {
        if (document && document == m_inkedDocument)
            inkNextBlocks();
    });
}

void MeetingNotesEditor::trackAppendedText()
{
    bindDocument(); // a document switch brings another document
    if (!m_inputs.fadesAppendedText) {
        // Nothing fades: a long note is not copied on every key. The text
        // is read again when fading is asked for.
        m_fade->reapply();
        m_knownText.clear();
        m_knownTextStale = true;
        return;
    }
    // Compared with itself only: the raw text is one copy, not a conversion.
    const QString text = m_editor->textEdit().document()->toRawText();
    m_fade->reapply();
    if (m_inputs.fadesAppendedText && !m_switchingDocument && text.size() > m_knownText.size() &&
        text.startsWith(m_knownText))
        m_fade->fadeIn(int(m_knownText.size()), int(text.size() - m_knownText.size()));
    m_knownText = text;
}

void MeetingNotesEditor::performFocusRequest()
{
    const bool requested = m_inputs.focusToken > 0 && m_inputs.focusToken != m_lastFocusToken;
    m_lastFocusToken = m_inputs.focusToken;
    if (requested)
        m_editor->textEdit().setFocus(Qt::OtherFocusReason);
}

MarkdownEditorConfiguration MeetingNotesEditor::editorConfiguration(const MeetingNotesEditorInputs& in,
                                                                    const MeetingNotesCommandScope& scope)
{
    MarkdownEditorConfiguration c = MarkdownEditorConfiguration::defaultConfiguration();
    const MeetingColorPair& completed = MeetingStyle::color(MeetingStyle::Color::completedTaskInk);
    if (in.bodyInk)
        c.theme.bodyText = ThemeColor::fixed(*in.bodyInk);
    c.theme.disabledText = ThemeColor::fixed(completed.light, completed.dark);
    c.theme.strikethroughColor = c.theme.disabledText;

    c.services.bus = velmomarkdown::MarkdownEditorBus{};
    c.services.bus.applyBoldRequest = scope.commandName(kBold);
    c.services.bus.applyItalicRequest = scope.commandName(kItalic);
    c.services.bus.applyTaskListRequest = scope.commandName(kInsertTodo);
    c.services.bus.applyTaskToggleRequest = scope.commandName(kToggleTodo);

    const double extra = std::max(in.pitch - in.fontSize - 4, 0.0);
    c.lists.indentPerLevel = 20;
    c.lists.extraLineHeight = extra;
    c.headings.fontMultipliers = {1.5, 1.17, 1.05, 1.0, 0.83, 0.67};
    c.headings.topSpacingEm = {0.3, 0.25, 0.2, 0.2, 0.15, 0.1};
    c.paragraph.lineHeightExtraSpacing = extra;

    c.mention.colorsByName.clear();
    for (auto it = in.mentionColors.cbegin(); it != in.mentionColors.cend(); ++it)
        c.mention.colorsByName.insert(it.key(), ThemeColor::fixed(it.value()));
    c.mention.moreColors = in.moreMentionColors;
    c.mention.fontWeight.reset();
    c.mention.backgroundAlpha = 0;
    c.mention.horizontalPadding = 3;
    c.mention.cornerRadius = 4;

    c.checkbox.minimumExtraSpacing = 2;
    c.checkbox.extraSpacingPerFontPointFraction = 0.12;
    c.checkbox.sizeFromFontHeightFactor = 1.05;
    c.checkbox.sizeFromMarkerWidthFactor = 1.0;
    c.checkbox.iconInsetFraction = 0.12;
    c.checkbox.circleSize = 15;
    c.checkbox.ringWidth = 1.5;
    c.checkbox.ringAlpha = 0.28;
    c.checkbox.ringAlphaHovered = 0.45;
    c.checkbox.checkmarkPointSize = 8;
    c.checkbox.defaultAccent = ThemeColor::semantic(velmomarkdown::SemanticColor::accent);

    c.textInsets = {in.hInset, in.topInset};
    c.spellChecking = {true, false, true};
    c.heightBehavior = MarkdownEditorConfiguration::HeightBehavior::fitsContent;
    return c;
}

bool MeetingNotesEditor::isNotesEditorFocused()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<MarkdownTextEdit*>(w))
            return true;
    }
    return false;
}

std::optional<QString> MeetingNotesEditor::commandFor(QObject* watched, const QKeyEvent& key) const
{
    if (!canEdit())
        return std::nullopt;
    MarkdownTextEdit& edit = m_editor->textEdit();
    // Only the editor holding the focus acts, and only once for the event
    // (application filters see it again for each parent it propagates to).
    if (watched != &edit || QApplication::focusWidget() != &edit || edit.isReadOnly())
        return std::nullopt;
    const Qt::KeyboardModifiers held = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier)
        return std::nullopt;
    const bool shift = key.modifiers().testFlag(Qt::ShiftModifier);
    if (key.key() == Qt::Key_B && !shift)
        return kBold;
    if (key.key() == Qt::Key_I && !shift)
        return kItalic;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return shift ? kToggleTodo : kInsertTodo;
    return std::nullopt;
}

bool MeetingNotesEditor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim our keys before a window shortcut takes them.
        if (commandFor(watched, *static_cast<QKeyEvent*>(event)))
            event->accept();
        break;
    case QEvent::FocusIn:
        if (watched == &m_editor->textEdit()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A title hands the focus on by Tab through a focus request: the
            // notes were walked into all the same, and the next Tab goes on.
            m_walkingThrough = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               MeetingTitleField::isHandingOnByTab();
        }
        break;
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (const std::optional<QString> word = commandFor(watched, key)) {
            m_bus.post(m_scope.commandName(*word), {});
            return true;
        }
        if (watched == &m_editor->textEdit() && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
            leavesOnTab(key)) {
            moveFocusOut(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (watched == &m_editor->textEdit() && !isModifierKey(key.key()))
            m_walkingThrough = false;
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == m_editor->textEdit().viewport())
            m_walkingThrough = false;
        if (pressBelowTheText(watched, *static_cast<QMouseEvent*>(event)))
            return true;
        if (watched == m_editor->textEdit().viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_inputs.onFocus) {
            QTimer::singleShot(0, this, [this] {
                if (m_inputs.onFocus)
                    m_inputs.onFocus();
            });
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool MeetingNotesEditor::pressBelowTheText(QObject* watched, const QMouseEvent& press)
{
    // The text edit is only as tall as its text: a click in the notes'
    // empty room below it starts typing at the end, as in a page.
    auto* widget = qobject_cast<QWidget*>(watched);
    MarkdownTextEdit& edit = m_editor->textEdit();
    if (!widget || press.button() != Qt::LeftButton || (widget != this && !isAncestorOf(widget)) || widget == &edit ||
        edit.isAncestorOf(widget) || edit.isReadOnly())
        return false;
    const QPoint global = press.globalPosition().toPoint();
    if (edit.mapFromGlobal(global).y() < edit.height())
        return false;
    edit.setFocus(Qt::MouseFocusReason);
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    if (m_inputs.onFocus)
        QTimer::singleShot(0, this, [this] {
            if (m_inputs.onFocus)
                m_inputs.onFocus();
        });
    return true;
}

bool MeetingNotesEditor::leavesOnTab(const QKeyEvent& key) const
{
    // Ctrl+Tab (with Shift: backwards) always leaves, as in every text area.
    // Plain Tab and Shift+Tab indent and outdent list items (and Tab accepts
    // a mention); anywhere else they move the focus, so the keyboard is
    // never trapped in the notes and no stray tab lands in them.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier)
        return true;
    if (modifiers != Qt::NoModifier)
        return false;
    // Come in with Tab, the notes let the next Tab go on before any other
    // key: walking through the window never indents a list it passes.
    if (m_walkingThrough)
        return true;
    const MarkdownEditorCoordinator& coordinator = m_editor->coordinator();
    if (coordinator.mentions().isShown())
        return false;
    if (!coordinator.isEditable())
        return true;
    const QString& text = coordinator.displayText();
    const int caret = std::clamp(coordinator.selectionRange().location, 0, int(text.size()));
    const int start = caret == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), caret - 1)) + 1;
    const int end = int(text.indexOf(QLatin1Char('\n'), caret));
    const QStringView line = QStringView(text).sliced(start, (end < 0 ? int(text.size()) : end) - start);
    if (velmomarkdown::ListEditing::isIndentableListLine(line))
        return false;
    // Shift+Tab still takes back a tab that starts a plain line.
    const bool backwards = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
    return !backwards || !line.startsWith(u'\t');
}

void MeetingNotesEditor::moveFocusOut(bool forward)
{
    QWidget* edit = &m_editor->textEdit();
    QWidget* candidate = edit;
    for (int guard = 0; guard < 10000; ++guard) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == edit)
            return;
        if (candidate->window() == edit->window() && !isAncestorOf(candidate) &&
            (candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisible() && candidate->isEnabled() &&
            !candidate->focusProxy()) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void MeetingNotesEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    catchUp();
    // A card over the window freezes the notes; they come back as this
    // editor's own state says, whatever happened to the text edit meanwhile.
    MeetingCoveredTexts::enrol(*this, [this](bool covered) {
        QTextEdit& edit = m_editor->textEdit();
        if (covered) {
            edit.setReadOnly(true);
            edit.setTextInteractionFlags(Qt::NoTextInteraction);
        } else {
            m_editor->coordinator().setEditable(m_editor->coordinator().isEditable());
        }
    });
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void MeetingNotesEditor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

} // namespace velm

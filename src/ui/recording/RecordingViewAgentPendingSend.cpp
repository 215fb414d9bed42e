/*
 * Joins the draft field, the attachment chips, the paste handling and the dictation into one agent
 * reply composer. The AgentComposerPort holds the shared draft and attachments: edits go through
 * AgentReplyComposer, pasted or removed images are written to the port, and its changed signal
 * brings everything back through followAgent(). A dictation runs through recordingInitialized(),
 * realtimeText(), recordingProcessing() and recordingCompleted(), in that order. Showing the view
 * refreshes it from the port and asks for focus; hiding it gives the focus up and clears the paste
 * error.
 */
#include "ui/recording/RecordingViewAgentPendingSend.h"

#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/recording/AgentComposerField.h"
#include "ui/recording/AgentComposerPort.h"
#include "ui/recording/AgentInlineDictation.h"
#include "ui/recording/AgentReplyComposer.h"
#include "ui/recording/AgentReplyRules.h"
#include "ui/recording/AttachmentChipRow.h"
#include "ui/recording/ComposerPasteInterceptor.h"
#include "ui/recording/PastedImageStore.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velm {

namespace {
constexpr int kPasteFailureInset = 16;
} // namespace

// The declaration order of the members matters: m_animation comes before m_dictation, which
// m_composer refers to, and m_field comes before m_paste. The paste interceptor is handed the
// member m_pasteFolder because the parameter of nearly the same name is empty once moved from.
RecordingViewAgentPendingSend::RecordingViewAgentPendingSend(AgentComposerPort& agent, RealtimeStreamControl* engine,
                                                             std::shared_ptr<PastedImageStore> pasteFolder,
                                                             DelayScheduler& scheduler, Pasteboard* pasteboard,
                                                             QWidget* parent)
    : WidgetBase(parent), m_agent(agent), m_engine(engine), m_pasteFolder(std::move(pasteFolder)),
      m_dictation(std::make_unique<AgentInlineDictation>(m_animation, scheduler)),
      m_composer(new AgentReplyComposer(agent, *m_dictation, engine, this)), m_chips(new AttachmentChipRow(this)),
      m_pasteFailure(new QLabel(this)), m_announcer(AccessibleAnnouncement::makeAnnouncer(this)),
      m_field(new AgentComposerField(this)),
      m_paste(new ComposerPasteInterceptor(*m_field, m_pasteFolder, pasteboard, this))
{
    setObjectName(QStringLiteral("RecordingViewAgentPendingSend"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_chips);
    stack->addWidget(m_pasteFailure);
    stack->addWidget(m_field);
    m_field->setFixedHeight(kFieldHeight);
    m_chips->setVisible(false);
    m_pasteFailure->setObjectName(QStringLiteral("AgentPasteFailure"));
    // Shows the message literally, so a file name or error text with angle brackets is not read as
    // markup.
    m_pasteFailure->setTextFormat(Qt::PlainText);
    m_pasteFailure->setWordWrap(true);
    // In line with the chips' and the field's text.
    m_pasteFailure->setContentsMargins(kPasteFailureInset, 8, kPasteFailureInset, 0);
    QFont failureFont = m_pasteFailure->font();
    failureFont.setPixelSize(12);
    m_pasteFailure->setFont(failureFont);
    m_pasteFailure->setVisible(false);

    connect(m_field, &AgentComposerField::userEdited, m_composer,
            [this](const QString& text, qsizetype caret) { m_composer->userEdited(text, caret); });
    connect(m_field, &AgentComposerField::navigationKeyPressed, m_composer,
            [this] { m_composer->navigationKeyMoved(m_field->caretPosition()); });
    // Closes the loop with the two connections above: the field reports edits and caret moves to
    // the composer, and the composer's message comes back with the caret it should have.
    connect(m_composer, &AgentReplyComposer::editedMessageChanged, m_field, &AgentComposerField::showText);
    connect(m_composer, &AgentReplyComposer::sendRequested, this, &RecordingViewAgentPendingSend::sendRequested);
    // The draft is shown before any focus is given, with the caret after its last character:
    // position 5 for a five-letter message. If the window is inactive and focus was not asked for
    // explicitly, the field waits for activation.
    connect(m_composer, &AgentReplyComposer::focusAtEndRequested, this, [this](bool takeFocus) {
        m_field->showText(m_composer->editedMessage(), m_composer->editedMessage().size());
        // The window is never activated for the request itself: only the
        // companion's explicit ask (the user's shortcut) or the user's own
        // activation of the window gives the field the keyboard.
        if (takeFocus)
            m_field->takeKeyboard(Qt::ShortcutFocusReason);
        else if (window() && window()->isActiveWindow())
            m_field->takeFocusOnce();
        else
            m_field->takeFocusOnActivation();
    });
    // New paths are added after those already attached, and a success removes the line left by an
    // earlier failure. The chips are not touched here; followAgent() redraws them from the port.
    connect(m_paste, &ComposerPasteInterceptor::attachmentsPasted, this, [this](const QStringList& paths) {
        m_pasteFailure->setVisible(false);
        m_agent.setAttachments(m_agent.attachments() + paths);
    });
    connect(m_paste, &ComposerPasteInterceptor::pasteFailed, this, &RecordingViewAgentPendingSend::showPasteFailure);
    connect(m_chips, &AttachmentChipRow::removeRequested, this, [this](const QString& path) {
        QStringList paths = m_agent.attachments();
        // Removes every entry equal to the path, so from a, b, a the removal of a leaves only b.
        paths.removeAll(path);
        m_agent.setAttachments(paths);
    });
    connect(&m_agent, &AgentComposerPort::changed, this, &RecordingViewAgentPendingSend::followAgent);
    // Fills the chips, placeholder and field once, as the port may hold a draft or attachments
    // from before this view was built.
    followAgent();
}

// Defined here and not in the header, where AgentInlineDictation is only declared: the unique_ptr
// needs the complete type to delete it.
RecordingViewAgentPendingSend::~RecordingViewAgentPendingSend() = default;

void RecordingViewAgentPendingSend::followAgent()
{
    const QStringList attachments = m_agent.attachments();
    m_chips->setPaths(attachments);
    m_chips->setVisible(!attachments.isEmpty());
    // The folder is optional. It gets the whole current list each time, not the difference from
    // the last one.
    if (m_pasteFolder)
        m_pasteFolder->keepAttached(attachments);
    m_field->setPlaceholder(m_composer->placeholderText());
    m_composer->followExternalDraftChange();
}

void RecordingViewAgentPendingSend::showPasteFailure(const QString& message)
{
    // The red is applied with every message, because until the first failure or palette change the
    // label still has its inherited colour.
    inkPasteFailure();
    m_pasteFailure->setText(message);
    m_pasteFailure->setAccessibleName(message);
    m_pasteFailure->setVisible(true);
    // The label never takes the focus, so a screen reader would not come across the new text by
    // itself.
    AccessibleAnnouncement::announce(m_announcer, message);
}

void RecordingViewAgentPendingSend::inkPasteFailure()
{
    // The system's red for errors, apart from the draft and its placeholder.
    QPalette ink = m_pasteFailure->palette();
    // The scheme is read from this view's palette, and only the text colour of the label's palette
    // is replaced.
    ink.setColor(QPalette::WindowText, forScheme(colorSchemeOf(palette()), QColor(255, 59, 48), QColor(255, 69, 58)));
    m_pasteFailure->setPalette(ink);
}

void RecordingViewAgentPendingSend::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Follows a switch between light and dark. Setting the label's palette sends the event to the
    // label and not back to this view, so this does not loop.
    if (event->type() == QEvent::PaletteChange)
        inkPasteFailure();
}

void RecordingViewAgentPendingSend::submit(bool recording)
{
    m_composer->submitOrAdvance(recording);
}

void RecordingViewAgentPendingSend::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followAgent();
    // After the window has shown, so that the focus can be given.
    QTimer::singleShot(0, m_composer, [this] { m_composer->appear(); });
}

void RecordingViewAgentPendingSend::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden field must not go on holding the keyboard; focus that belongs to another widget is
    // left alone.
    if (m_field->hasFocus())
        m_field->clearFocus();
    m_field->restoreDeclinedFocus();
    // The next request starts without the last one's paste trouble.
    m_pasteFailure->setVisible(false);
    // Emitted last, so listeners find the focus already released and the error line gone.
    emit left();
}

void RecordingViewAgentPendingSend::recordingInitialized(bool realtimeOutput,
                                                         RealtimeTextAnimationHandler::Formatter formatter)
{
    // Read before the field takes the keyboard, so the dictation goes where the caret stood when
    // the user started it.
    const std::optional<qsizetype> caret = m_field->caretPosition();
    // The user pressed the application's own shortcut to dictate the reply:
    // their keys may follow the dictation into the field.
    m_field->takeKeyboard(Qt::ShortcutFocusReason);
    if (realtimeOutput) {
        m_dictation->start(m_agent, std::move(formatter), caret);
        return;
    }
    m_dictation->startCursorTracking(m_agent, caret);
    // Must follow startCursorTracking(), since the text before and after the caret is taken from
    // the dictation. The draft itself is not changed on this path.
    m_agent.setDictationInsertion(m_dictation->prefixText(), m_dictation->suffixText());
}

void RecordingViewAgentPendingSend::realtimeText(const QString& confirmed, const QString& hypothesis)
{
    // Text that arrives while the port reports no inline dictation is dropped, so a late update
    // cannot alter a draft that is no longer being dictated into.
    if (!m_agent.inlineDictationActive())
        return;
    m_dictation->handleUpdate(confirmed, hypothesis, m_agent);
}

void RecordingViewAgentPendingSend::recordingProcessing()
{
    if (!m_agent.inlineDictationActive())
        return;
    m_dictation->finalize(m_agent);
}

void RecordingViewAgentPendingSend::recordingCompleted(const QString& resultText, bool usesLanguageModel)
{
    // Without a language model, or if the dictation did not handle the last recording, the draft
    // stays as it is.
    if (!m_dictation->didHandleLastRecording() || !usesLanguageModel)
        return;
    // Cleared before the empty check, so even an empty result uses it up and a second completion
    // cannot rewrite the draft. An empty result keeps the streamed text.
    m_dictation->setDidHandleLastRecording(false);
    if (resultText.isEmpty())
        return;
    m_agent.setInlineDictationActive(false);
    // The message is rebuilt whole and not appended to: prefix "Please ", result "run the tests"
    // and suffix " now" give "Please run the tests now". Inline dictation is switched off first,
    // so anything reacting to the new message finds it ended.
    m_agent.setPendingMessage(m_dictation->prefixText() + resultText + m_dictation->suffixText());
}

} // namespace velm

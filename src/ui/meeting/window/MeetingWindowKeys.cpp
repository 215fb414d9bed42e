#include "ui/meeting/window/MeetingWindowKeys.h"

#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/meeting/window/MeetingPanelWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace velm {

namespace {

/// The focus is in a transcript row's selectable text.
bool transcriptTextFocused(QWidget* focus)
{
    if (!qobject_cast<QTextEdit*>(focus))
        return false;
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<TranscriptView*>(w))
            return true;
    }
    return false;
}

/// The focus is in a meeting's title (or a notes heading) being edited.
bool titleFocused(QWidget* focus)
{
    for (QWidget* w = focus ? focus->parentWidget() : nullptr; w; w = w->parentWidget())
        if (qobject_cast<MeetingTitleField*>(w))
            return true;
    return false;
}

bool editableTextFocused(QWidget* focus)
{
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    return false;
}

/// A warning card is up over `window` or holds the keyboard.
bool askingCardHolds(QWidget* focus, QWidget* window)
{
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (qobject_cast<WarningModalView*>(w))
            return true;
    const auto overlays = window ? window->findChildren<WarningModalOverlay*>() : QList<WarningModalOverlay*>();
    return std::any_of(overlays.cbegin(), overlays.cend(), [](const WarningModalOverlay* overlay) {
        return overlay->isVisible() && overlay->displayed().has_value();
    });
}

} // namespace

MeetingWindowKeys::MeetingWindowKeys(QWidget& view, MeetingViewModel& model, std::function<bool()> meetingsAllowed,
                                     QObject* parent)
    : QObject(parent), m_view(&view), m_model(model), m_meetingsAllowed(std::move(meetingsAllowed))
{
}

MeetingWindowKeys::~MeetingWindowKeys()
{
    setWatching(false);
}

void MeetingWindowKeys::setWatching(bool watching)
{
    // The tour's window is shown, never driven by keys.
    watching = watching && !m_model.isPresentationOnly();
    if (watching == m_watching)
        return;
    m_watching = watching;
    if (watching)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MeetingWindowKeys::canScrub() const
{
    return m_model.phase() == MeetingPhase::review && m_model.session().duration > 0 && !m_model.playbackUnavailable();
}

bool MeetingWindowKeys::ownsKeys() const
{
    if (!m_view)
        return false;
    if (m_meetingsAllowed && !m_meetingsAllowed())
        return false;
    if (m_model.shareDraft())
        return false;
    // Only the active meeting window's own content: with two meeting
    // windows open, the other one's keys are not ours.
    QWidget* active = QApplication::activeWindow();
    return qobject_cast<MeetingPanelWindow*>(active) && active == m_view->window();
}

bool MeetingWindowKeys::isReviewWindow() const
{
    return !m_model.isLive() && !m_model.isPresentationOnly();
}

void MeetingWindowKeys::closeWindow()
{
    if (m_view)
        m_view->window()->close();
}

void MeetingWindowKeys::queue(std::function<void()> change)
{
    QTimer::singleShot(0, this, std::move(change));
}

std::optional<std::function<void()>> MeetingWindowKeys::decide(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // The review window closes on Ctrl+W, as a document window does.
    if (event.key() == Qt::Key_W && (event.modifiers() & held) == Qt::ControlModifier && isReviewWindow() && ownsKeys())
        return [this] { queue([this] { closeWindow(); }); };
    if ((event.modifiers() & held) || !ownsKeys())
        return std::nullopt;
    const int key = event.key();
    QWidget* focus = QApplication::focusWidget();
    // A card that asks over the window (a template's deletion) answers its
    // own keys: Escape there is its Cancel, not the templates editor's close.
    if (askingCardHolds(focus, m_view ? m_view->window() : nullptr))
        return std::nullopt;
    if (key == Qt::Key_Escape && m_model.transcriptSearchOpen())
        return [this] { m_model.setTranscriptSearchCloseRequest(m_model.transcriptSearchCloseRequest() + 1); };
    const bool inText =
        focus && (MeetingNotesEditor::isNotesEditorFocused() || transcriptTextFocused(focus) || titleFocused(focus));
    // Escape never leaves the keyboard nowhere. The live window, which
    // Escape must not close, takes it out of the text to a stop a user
    // sees; the review window goes on as from a button (a rename, in a
    // line field, cancels itself first).
    if (key == Qt::Key_Escape && inText && !isReviewWindow())
        return [this, focus = QPointer<QWidget>(focus)] {
            if (focus)
                moveFocusOutOf(focus);
        };
    if (editableTextFocused(focus) && !(key == Qt::Key_Escape && inText))
        return std::nullopt;
    // The templates editor covers the meeting: its controls take Space and
    // the arrows (a name's rename, the icon grid's highlight).
    if (m_model.showingTemplatesEditor() && key != Qt::Key_Escape)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!canScrub())
            return std::nullopt;
        const double delta = key == Qt::Key_Left ? -kScrubStep : kScrubStep;
        // The playhead is read when the change runs, not now.
        return [this, delta] {
            queue([this, delta] { m_model.playback().commitSeek(m_model.playbackPosition().playhead() + delta); });
        };
    }
    case Qt::Key_Space:
        // A focused button takes its own Space.
        if (!canScrub() || qobject_cast<QAbstractButton*>(focus))
            return std::nullopt;
        return [this] { queue([this] { m_model.playback().togglePlayback(); }); };
    case Qt::Key_Escape:
        if (m_model.showingTemplatesEditor())
            return [this] { queue([this] { m_model.setShowingTemplatesEditor(false); }); };
        if (m_model.showSpeakers())
            return [this] { queue([this] { m_model.toggleSpeakers(); }); };
        // With nothing left open, Escape closes the review window.
        if (isReviewWindow())
            return [this] { queue([this] { closeWindow(); }); };
        return std::nullopt;
    default: return std::nullopt;
    }
}

void MeetingWindowKeys::moveFocusOutOf(QWidget* text)
{
    const auto isText = [](QWidget* w) {
        return editableTextFocused(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
    };
    QWidget* window = text->window();
    for (QWidget* next = text->nextInFocusChain(); next && next != text; next = next->nextInFocusChain()) {
        if (next->window() == window && (next->focusPolicy() & Qt::TabFocus) && next->isVisible() &&
            next->isEnabled() && !next->focusProxy() && !isText(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    text->clearFocus();
}

bool MeetingWindowKeys::handle(const QKeyEvent& event)
{
    const auto action = decide(event);
    if (!action)
        return false;
    (*action)();
    return true;
}

bool MeetingWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
        return handle(*static_cast<QKeyEvent*>(event));
    // A key of ours is not taken by a shortcut first (the modal's close
    // button answers Escape): the press comes to us.
    if (event->type() == QEvent::ShortcutOverride && decide(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velm

#pragma once

#include "ui/meeting/notes/AppendedTextFade.h"
#include "ui/meeting/notes/MeetingNotesCommandScope.h"

#include "velmomarkdown/MarkdownEditorBus.h"
#include "velmomarkdown/MarkdownEditorConfiguration.h"

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QKeyEvent;
class QMouseEvent;

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class MarkdownEditorWidget;
class MarkdownTextEdit;
class MeetingTaskCheckboxCursor;

/// What the owner of a notes editor hands it on every update.
struct MeetingNotesEditorInputs {
    QString text;
    bool readOnly = false; ///< The window shows the meeting read-only.
    bool editable = true;  ///< The owner allows editing.
    double pitch = 20;     ///< Line pitch of the body text, points.
    double hInset = 10;
    double topInset = 6;
    double fontSize = 13;
    QString placeholder;
    QString documentId;
    /// A value above 0 that differs from the last one seen asks for the focus.
    int focusToken = 0;
    QHash<QString, QColor> mentionColors;
    /// The colours of every speaker name that can be mentioned, past what
    /// `mentionColors` lists; none when it lists them all.
    std::shared_ptr<const velmomarkdown::MentionColorIndex> moreMentionColors;
    std::optional<QColor> bodyInk;
    bool fadesAppendedText = false;
    bool dark = false;
    /// Called (on the next turn of the event loop) after a click into the editor.
    std::function<void()> onFocus;
    /// True where the arrow cursor shows instead of the text cursor (window coordinates).
    std::function<bool(QPoint inWindow)> isCursorExcluded;
};

/// The meeting window's notes editor: the Markdown editor set up for notes,
/// with bold, italic and the two to-do commands on its own bus names, acted
/// on only while this editor has the keyboard focus. The key filter is an
/// application event filter, installed while the editor is shown. Main thread only.
class MeetingNotesEditor : public WidgetBase {
    Q_OBJECT
public:
    /// `bus` carries the commands and must outlive the editor; `clock` times
    /// the appended-text fade (none: the steady clock).
    MeetingNotesEditor(const MeetingNotesEditorInputs& inputs, velmomarkdown::CommandBus& bus,
                       QWidget* parent = nullptr, AppendedTextFade::Clock clock = {});
    ~MeetingNotesEditor() override;

    void applyInputs(const MeetingNotesEditorInputs& inputs);
    /// The owner's latest inputs; their text may not be shown yet (see `isBehind`).
    const MeetingNotesEditorInputs& inputs() const { return m_inputs; }
    /// Hidden, the editor holds back a text changed elsewhere until it is
    /// shown; meanwhile it shows (and could store) only the text it had.
    bool isBehind() const { return m_behind; }
    const MeetingNotesCommandScope& scope() const { return m_scope; }
    MarkdownEditorWidget& editor() const { return *m_editor; }
    /// Text still being composed in an input method becomes typed text.
    void commitComposition();
    AppendedTextFade& appendedTextFade() const { return *m_fade; }
    MeetingTaskCheckboxCursor& checkboxCursor() const { return *m_checkboxCursor; }

    /// The Markdown editor's configuration for notes with these inputs.
    static velmomarkdown::MarkdownEditorConfiguration editorConfiguration(const MeetingNotesEditorInputs& inputs,
                                                                          const MeetingNotesCommandScope& scope);
    /// Whether the keyboard focus is in a notes (Markdown) editor, for the
    /// window's own key handling.
    static bool isNotesEditorFocused();

    /// How many notes left keep their laid-out text, so that going back to
    /// one of them (another meeting's) is quick.
    static constexpr int kKeptDocumentLayouts = 3;

signals:
    void textChanged(const QString& text);
    /// Another text edit shows the notes from now on (after a document
    /// switch); the owner's tab order and focus links follow it.
    void textEditChanged(velm::MarkdownTextEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool canEdit() const { return m_inputs.editable && !m_inputs.readOnly; }
    /// The command word for a key press, none when the key passes on.
    std::optional<QString> commandFor(QObject* watched, const QKeyEvent& key) const;
    void performFocusRequest();
    /// Hands the keyboard focus to the next (or previous) control outside the editor.
    /// Whether a Tab or Shift+Tab in the notes moves the focus out of them.
    bool leavesOnTab(const QKeyEvent& key) const;
    /// A left click under the text, within the notes: the caret goes to the
    /// end of the text. True when it did.
    bool pressBelowTheText(QObject* watched, const QMouseEvent& press);
    void moveFocusOut(bool forward);
    /// After each edit: running fades drawn again, and text added at the end
    /// faded in while the owner asks for it.
    void trackAppendedText();
    QColor completedInk() const;
    /// Hands the inputs to the Markdown editor; with `holdText`, every input
    /// but the text, which stays the one the editor has.
    void pushInputs(bool switching, bool holdText);
    /// The text held back while hidden goes in.
    void catchUp();
    void bindDocument();
    /// Inks the blocks from `m_inkNext` on for a few milliseconds, then
    /// queues the rest.
    void inkNextBlocks();
    /// The fade, the task boxes and the edit watch move to `edit`.
    void followTextEdit(MarkdownTextEdit* edit);

    MeetingNotesEditorInputs m_inputs;
    velmomarkdown::CommandBus& m_bus;
    MeetingNotesCommandScope m_scope;
    MarkdownEditorWidget* m_editor = nullptr;
    AppendedTextFade* m_fade = nullptr;
    MeetingTaskCheckboxCursor* m_checkboxCursor = nullptr;
    QString m_knownText;
    QPointer<QTextDocument> m_inkedDocument;
    /// Where the first block not inked yet starts; -1 once all are.
    int m_inkNext = -1;
    QMetaObject::Connection m_editConnection;
    int m_lastFocusToken = 0;
    bool m_filtering = false;
    /// The notes got the focus from Tab and no other key was pressed since.
    bool m_walkingThrough = false;
    /// While another document comes in: its text is not "appended".
    bool m_switchingDocument = false;
    bool m_behind = false;
    /// `m_knownText` was not kept while nothing faded.
    bool m_knownTextStale = false;
};

} // namespace velm

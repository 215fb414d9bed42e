#pragma once

#include "ui/meeting/notes/MeetingLockOverlay.h"

#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velmomarkdown {
class CommandBus;
}

class QScrollArea;

namespace velm {

class MeetingNotesEditor;
class MeetingTitleField;
class MeetingViewModel;

/// How the split layout sizes the private notes.
struct MeetingPrivateNotesLayout {
    double columnWidth = 500;
    double pitch = 20;
    double hInset = 10;
    double topInset = 6;
    double noteSize = 13;
    bool reduceMotion = false;
    /// The window shows the meeting read-only.
    bool readOnly = false;
    bool operator==(const MeetingPrivateNotesLayout&) const = default;
};

/// The main pane while a meeting records (or is reviewed as panes): the
/// meeting title above the user's private notes, both written into the view
/// model as they are typed. Dimmed while the meeting is locked and flashed on
/// each lock pulse. Everything shown is read from the model. Main thread only.
class MeetingPrivateNotesPane : public WidgetBase {
    Q_OBJECT
public:
    /// `bus` carries the editor's commands and must outlive the pane; `clock`
    /// times the dim and the flash (none: the steady clock).
    MeetingPrivateNotesPane(MeetingViewModel& model, velmomarkdown::CommandBus& bus,
                            const MeetingPrivateNotesLayout& layout = {}, QWidget* parent = nullptr,
                            MeetingLockOverlay::Clock clock = {});

    void setLayoutValues(const MeetingPrivateNotesLayout& layout);
    /// Where the notes show the arrow instead of the text cursor (window
    /// coordinates): over the playback pill and a covering modal.
    void setCursorExclusion(std::function<bool(QPoint inWindow)> excluded);

    MeetingTitleField& titleField() const { return *m_title; }
    MeetingNotesEditor& notesEditor() const { return *m_editor; }
    const MeetingLockOverlay& lockOverlay() const { return *m_overlay; }

    /// "live" without a reviewed recording, else its id in upper case.
    QString meetingKey() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitEditorToPane();

    MeetingViewModel& m_model;
    MeetingPrivateNotesLayout m_layout;
    std::function<bool(QPoint)> m_cursorExcluded;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    MeetingTitleField* m_title = nullptr;
    MeetingNotesEditor* m_editor = nullptr;
    MeetingLockOverlay* m_overlay = nullptr;
    bool m_refreshHeld = false;
};

} // namespace velm

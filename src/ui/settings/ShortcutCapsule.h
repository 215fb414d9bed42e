#pragma once

#include "input/VLKeyboardShortcut.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;

namespace velm {

class KeyView;
class ShortcutManager;

/// The recorder of one named global shortcut: the stored keys as key caps
/// in a capsule, a click to record a new combination (the keys held show
/// live), and a small round button before it that resets the shortcut to
/// its default, or removes it when the name has none; during a recording
/// the button cancels first. Everything shown comes from the shortcut
/// manager, which captures, refuses conflicts and stores. Also used for the
/// per-mode shortcuts. Main thread only.
class ShortcutCapsule : public WidgetBase {
    Q_OBJECT
public:
    enum class State { empty, set, recording, recordingWithKeys, rejected, conflict };
    /// `remove`: the per-mode recorder's "Remove shortcut", also while recording.
    enum class ButtonKind { none, reset, disable, cancel, remove };

    /// `title` names the shortcut for screen readers ("Toggle Recording").
    ShortcutCapsule(ShortcutManager& manager, VLKeyboardShortcutName name, const QString& title,
                    QWidget* parent = nullptr);
    ~ShortcutCapsule() override;

    VLKeyboardShortcutName name() const { return m_name; }
    State state() const;
    virtual ButtonKind buttonKind() const;
    /// The caps shown: the held keys while recording (when a shortcut is
    /// stored), else the stored keys; empty when nothing is stored.
    virtual QStringList labels() const;
    /// The text shown when there are no caps.
    QString placeholderText() const;
    bool hasDefault() const;
    std::optional<VLKeyboardShortcut> storedShortcut() const;

    QAbstractButton* capsule() const { return m_capsule; }
    QAbstractButton* button() const { return m_button; }
    QList<KeyView*> caps() const { return m_caps; }

    /// Tap on the capsule: starts recording for this name, or cancels it.
    virtual void toggleRecording();
    /// The round button: cancel a recording, then reset or remove.
    virtual void pressButton();

protected:
    /// Whether a shortcut is shown when not recording (the set state).
    virtual bool showsShortcut() const;
    void refresh();
    /// Records for another name from now on (the caller ends a capture first).
    void setName(VLKeyboardShortcutName name) { m_name = std::move(name); }
    bool isRecordingThis() const;
    bool hasCaptureProblem() const;
    ShortcutManager& manager() const { return m_manager; }
    /// The round button's one turn.
    void spinButton();

private:
    ShortcutManager& m_manager;
    VLKeyboardShortcutName m_name;
    QString m_title;
    QAbstractButton* m_capsule;
    QAbstractButton* m_button;
    QHBoxLayout* m_capRow;
    QList<KeyView*> m_caps;
};

} // namespace velm

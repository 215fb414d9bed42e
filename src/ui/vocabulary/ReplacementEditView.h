#pragma once

#include "modes/Settings.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QPushButton;

namespace velm {

class DelayScheduler;
class PlainInputField;
class ResizingTextView;
class SettingsManager;

/// The field the replacement editor focuses first on a stored replacement.
enum class ReplacementEditFieldFocus { original, with, none };

/// Edits, adds or deletes one replacement rule in a side sheet. Every
/// keystroke goes to the page's working copy (`workingCopyChanged`); only
/// Save and Delete touch the settings. Save (also Ctrl+Return) hands the
/// copy over as typed; the store refuses a blank side. Every way out asks
/// for the sheet to close (`closeRequested`). Main thread only.
class ReplacementEditView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    struct Dependencies {
        SettingsManager& settings;
        /// Null: Qt timers.
        DelayScheduler* scheduler = nullptr;
    };

    ReplacementEditView(Dependencies dependencies, Replacement workingCopy, bool isEditing,
                        ReplacementEditFieldFocus focusField, QWidget* parent = nullptr);

    const Replacement& workingCopy() const { return m_copy; }
    bool canSave() const;
    void save();
    void deleteReplacement();
    void cancel();

    PlainInputField* originalField() const { return m_original; }
    ResizingTextView* withField() const { return m_with; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }

    /// The field the editor focuses when it comes on screen.
    static bool focusesOriginalFirst(bool isEditing, ReplacementEditFieldFocus focus, const Replacement& copy);

signals:
    void workingCopyChanged(const velm::Replacement& copy);
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSaveEnabled();
    void applyScheme();
    void moveFocusLater(bool toOriginal);

    SettingsManager& m_settings;
    DelayScheduler& m_scheduler;
    Replacement m_copy;
    bool m_isEditing;
    ReplacementEditFieldFocus m_focusField;
    bool m_focusedOnce = false;
    PlainInputField* m_original;
    ResizingTextView* m_with;
    QPushButton* m_save;
    QPushButton* m_delete = nullptr;
};

} // namespace velm

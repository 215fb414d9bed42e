#pragma once

#include "ui/modes/ModeSettingsView.h"
#include "ui/modes/ModesListView.h"
#include "ui/settings/SettingsPage.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace velm {

/// The Transcribe page. With exactly one plain mode it edits that mode in
/// place, and "Add another mode" slides the modes list in with a new-mode
/// editor; otherwise it shows the modes list. Without a list factory it
/// edits the active mode in place whatever the modes. When a second mode
/// arrives the former single mode, still named generically, is renamed after
/// its tone. Main thread only.
class DictationView : public SettingsPage {
    Q_OBJECT
public:
    /// Builds the modes list with its options.
    using ModesListFactory = std::function<ModesListView*(ModesListView::Options options, QWidget* parent)>;

    DictationView(ModeSettingsView::Dependencies dependencies, QWidget* parent = nullptr,
                  ModesListFactory makeList = {});

    QString title() const override;

    /// The key of the single plain mode edited in place; none: the list layout.
    std::optional<QString> simpleModeKey() const { return m_simpleKey; }
    ModeSettingsView* editor() const { return m_editor; }
    /// The modes list when shown (plain, or opened by "Add another mode").
    ModesListView* modesList() const { return m_list; }
    /// The list was opened from the single-mode editor to create a mode.
    bool isCreatingFromEditor() const { return m_creatingFromEditor; }

private:
    void modesChanged();
    void rebuildEditor();
    void rebuild();
    void applyLayout();
    void openCreation();
    void closeCreation();
    std::optional<Mode> editedMode() const;

    ModeSettingsView::Dependencies m_deps;
    ModesListFactory m_makeList;
    QPointer<ModesListView> m_list;
    bool m_creatingFromEditor = false;
    QVBoxLayout* m_stack = nullptr;
    QPointer<ModeSettingsView> m_editor;
    std::optional<QString> m_simpleKey;
    QStringList m_keys;
};

} // namespace velm

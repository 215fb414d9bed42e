#pragma once

#include "ui/modes/ModeSettingsView.h"
#include "ui/settings/SettingsPage.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace velm {

/// The Transcribe page. With exactly one plain mode it edits that mode in
/// place; otherwise it would list the modes, and until the list exists it
/// edits the active mode the same way. When a second mode arrives the former
/// single mode, still named generically, is renamed after its tone. Main
/// thread only.
class DictationView : public SettingsPage {
    Q_OBJECT
public:
    DictationView(ModeSettingsView::Dependencies dependencies, QWidget* parent = nullptr);

    QString title() const override;

    /// The key of the single plain mode edited in place; none: the list layout.
    std::optional<QString> simpleModeKey() const { return m_simpleKey; }
    ModeSettingsView* editor() const { return m_editor; }

private:
    void modesChanged();
    void rebuildEditor();
    std::optional<Mode> editedMode() const;

    ModeSettingsView::Dependencies m_deps;
    QVBoxLayout* m_stack = nullptr;
    QPointer<ModeSettingsView> m_editor;
    std::optional<QString> m_simpleKey;
    QStringList m_keys;
};

} // namespace velm

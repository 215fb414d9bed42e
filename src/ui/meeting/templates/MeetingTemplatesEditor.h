#pragma once

#include "meeting/notes/MeetingTemplate.h"

#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;

namespace velm {

class MeetingTemplateActionButton;
class MeetingTemplateDetailPane;
class MeetingTemplateList;
class MeetingTemplateManager;
class MeetingTemplateSuggestionService;
class WarningState;

/// The two-column editor of the meeting summary templates: on the left the
/// built-in template, the user's own (starred first) and the suggested ones
/// with "New template" under them; on the right the detail pane. It owns no
/// template data: every change goes at once to the template store, and the
/// editor redraws from the store's and the suggestion service's lists.
/// Main thread only.
class MeetingTemplatesEditor : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QString selectedKey READ selectedKey WRITE setSelectedKey NOTIFY selectedKeyChanged)
public:
    struct Dependencies {
        MeetingTemplateManager& templates;
        MeetingTemplateSuggestionService& suggestions;
        /// Shows the delete confirmation in the overlay of the window that
        /// hosts the editor.
        WarningState& warnings;
    };
    struct Options {
        /// The host's selection at the start; an unknown key is replaced by
        /// the first template's each time the editor is shown.
        QString selectedKey;
        /// Every showing creates one more template and selects it.
        bool createOnAppear = false;
        bool compact = false;
        /// Without it, no apply button is shown.
        std::function<void(const MeetingTemplate&)> onApply;
    };

    static constexpr int kListWidth = 144;
    static constexpr int kCompactListWidth = 112;

    MeetingTemplatesEditor(Dependencies deps, Options options, QWidget* parent = nullptr);
    ~MeetingTemplatesEditor() override;

    QString selectedKey() const { return m_selectedKey; }
    void setSelectedKey(const QString& key);
    const std::optional<QString>& previewedSuggestionKey() const { return m_previewedKey; }
    bool isCompact() const { return m_options.compact; }
    void setCompact(bool compact);
    bool hasApplyAction() const { return bool(m_options.onApply); }

    /// The stored template of `selectedKey`, if any.
    std::optional<MeetingTemplate> selectedTemplate() const;
    /// The previewed suggestion while the service still lists it.
    std::optional<MeetingTemplate> previewedSuggestion() const;
    /// The suggestions to list: those with a name and a prompt whose key no
    /// custom template has and whose name no stored template (nor an earlier
    /// suggestion) has, in the service's order.
    QList<MeetingTemplate> availableSuggestions() const;

    /// Run at every showing: mends the selection, creates a template when
    /// asked, and asks the suggestion service for a refresh if it is stale.
    void handleAppear();
    void createTemplate();
    void selectTemplate(const QString& key);
    void previewSuggestion(const QString& key);
    void toggleStar(const QString& key);

    // The selected template's fields, read and written through the store.
    QString iconBinding() const;
    void writeIcon(const QString& iconName);
    QString nameBinding() const;
    void writeName(const QString& name);
    QString promptBinding() const;
    void writePrompt(const QString& prompt);

    /// A built-in template that is no longer the shipped one.
    static bool differsFromShipped(const MeetingTemplate& meetingTemplate);
    /// Counts as empty: its prompt holds only white space.
    static bool hasBlankPrompt(const MeetingTemplate& meetingTemplate);

    void resetToDefault(const QString& key);
    void confirmDelete(const MeetingTemplate& meetingTemplate);
    void deleteConfirmed(const MeetingTemplate& meetingTemplate);
    void adoptPreviewedSuggestion(const MeetingTemplate& suggestion);
    /// Hands the selected template, as stored now, to the apply action.
    void applySelected();

    MeetingTemplateList* list() const { return m_list; }
    MeetingTemplateDetailPane* detail() const { return m_detail; }
    MeetingTemplateActionButton* newTemplateButton() const { return m_new; }

signals:
    void selectedKeyChanged(const QString& key);
    void previewChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPreviewedKey(std::optional<QString> key);
    void redraw();
    void applyLayout();
    /// A copy of the selected template changed by `change`, saved.
    void saveSelected(const std::function<bool(MeetingTemplate&)>& change);
    /// A write the user can mend (a full disk, a folder they cannot write).
    static void tellTemplateNotSaved(const QString& message);

    Dependencies m_deps;
    Options m_options;
    QString m_selectedKey;
    std::optional<QString> m_previewedKey;
    QHBoxLayout* m_columns;
    QWidget* m_left;
    MeetingTemplateList* m_list;
    MeetingTemplateActionButton* m_new;
    MeetingTemplateDetailPane* m_detail;
    QWidget* m_detailViewport;
    /// Set from the first show event of a showing to its hiding: some Qt
    /// versions send a shown child a second show event as its parent shows.
    bool m_appeared = false;
};

} // namespace velm

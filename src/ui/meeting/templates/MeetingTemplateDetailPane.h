#pragma once

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class InlineTextField;
class MeetingTemplateActionButton;
class MeetingTemplatesEditor;
class MultilineTextField;
class VelmoGridPicker;

/// The right column of the templates editor: the selected template's icon,
/// name and prompt edited in place with its reset, delete and apply
/// buttons; the read-only preview of a suggestion with "Add to my
/// templates"; or the empty-state text. It keeps no template state: every
/// read and write goes through the editor, and `refresh` redraws from it.
/// Everything the templates hold is shown as plain text. Main thread only.
class MeetingTemplateDetailPane : public WidgetBase {
    Q_OBJECT
public:
    enum class Content { empty, editor, preview };

    explicit MeetingTemplateDetailPane(MeetingTemplatesEditor& editor, QWidget* parent = nullptr);

    /// Shows what the editor's selection and preview ask for now.
    void refresh();
    /// The height the pane is seen in: a long prompt grows no further than
    /// that, so the buttons laid over its bottom stay in sight.
    void setVisibleHeight(int height);

    Content content() const { return m_content; }
    QLabel* emptyText() const { return m_emptyText; }
    VelmoGridPicker* iconPicker() const { return m_icon; }
    InlineTextField* nameField() const { return m_name; }
    QLabel* descriptionLabel() const { return m_description; }
    MultilineTextField* promptField() const { return m_prompt; }
    MeetingTemplateActionButton* resetButton() const { return m_reset; }
    MeetingTemplateActionButton* deleteButton() const { return m_delete; }
    MeetingTemplateActionButton* applyButton() const { return m_apply; }
    QLabel* previewName() const { return m_previewName; }
    QLabel* previewDescription() const { return m_previewDescription; }
    MultilineTextField* previewPrompt() const { return m_previewPrompt; }
    MeetingTemplateActionButton* addButton() const { return m_add; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildEditorPage();
    QWidget* buildPreviewPage();
    QLabel* secondaryLabel(int pixelSize, QWidget* parent);
    /// The icon picker and name field belong to one template: another key
    /// gets fresh ones, so an edit never lands on the next template.
    void rebuildHeader(const QString& key);
    void placeHeaderInTabOrder();
    void placeOverlays();
    void limitPromptHeights();

    /// What a prompt field was last given, so that a redraw that brings
    /// nothing new leaves its caret and scroll alone (the field's own
    /// comparison fails for text it stores differently, such as CR LF).
    struct ShownPrompt {
        QString key;
        QString stored;
        QString shown;
    };
    static void showPrompt(MultilineTextField& field, ShownPrompt& shown, const QString& key, const QString& prompt);

    MeetingTemplatesEditor& m_editor;
    Content m_content = Content::empty;
    bool m_syncing = false;
    int m_visibleHeight = 0;
    ShownPrompt m_shownPrompt;
    ShownPrompt m_shownSuggestion;
    QString m_headerKey;

    QWidget* m_emptyPlate;
    QLabel* m_emptyText;

    QWidget* m_editorPage;
    QWidget* m_header;
    VelmoGridPicker* m_icon = nullptr;
    InlineTextField* m_name = nullptr;
    QLabel* m_description;
    QLabel* m_caption;
    MultilineTextField* m_prompt;
    MeetingTemplateActionButton* m_reset;
    MeetingTemplateActionButton* m_delete;
    MeetingTemplateActionButton* m_apply;

    QWidget* m_previewPage;
    QLabel* m_previewIcon;
    QLabel* m_previewName;
    QLabel* m_previewDescription;
    MultilineTextField* m_previewPrompt;
    MeetingTemplateActionButton* m_add;
};

} // namespace velm

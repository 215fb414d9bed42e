#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velm {

class ContextCheckbox;
class ModeEditorSession;
class MultilineTextField;
class ResizingTextView;

/// The custom instructions of a custom mode: the instructions field, the
/// three context options and the worked examples (spoken input and wanted
/// output), with "Add example" under them (also when there is none yet, so a
/// new mode can get its first). Every edit goes to the editor's
/// working copy, which saves it. Rows edit their example by position, so
/// examples that share an id (hand edits, sync) stay apart. Main thread only.
class ModeInstructionsSection : public WidgetBase {
    Q_OBJECT
public:
    explicit ModeInstructionsSection(ModeEditorSession& editor, QWidget* parent = nullptr);

    MultilineTextField* instructionsField() const { return m_instructions; }
    ContextCheckbox* applicationCheckbox() const { return m_application; }
    ContextCheckbox* clipboardCheckbox() const { return m_clipboard; }
    ContextCheckbox* selectionCheckbox() const { return m_selection; }
    QPushButton* addExampleButton() const { return m_addExample; }
    int exampleRowCount() const { return int(m_rows.size()); }
    ResizingTextView* inputEditor(int row) const;
    ResizingTextView* outputEditor(int row) const;
    QPushButton* deleteButton(int row) const;

    void addExample();
    /// Removes the example at `row` only.
    void deleteExample(int row);

    static QString contextHelp();

private:
    struct Row {
        QWidget* widget = nullptr;
        ResizingTextView* input = nullptr;
        ResizingTextView* output = nullptr;
        QPushButton* remove = nullptr;
    };
    void refresh();
    Row makeRow(int index);

    ModeEditorSession& m_editor;
    MultilineTextField* m_instructions = nullptr;
    ContextCheckbox* m_application = nullptr;
    ContextCheckbox* m_clipboard = nullptr;
    ContextCheckbox* m_selection = nullptr;
    QVBoxLayout* m_examples = nullptr;
    QList<Row> m_rows;
    QPushButton* m_addExample = nullptr;
};

} // namespace velm

#pragma once

#include "ui/debug/DebugAgentInputs.h"

#include <QGroupBox>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velm {

class DebugAgentSimulation;

/// The preset buttons in a grid whose column count follows the width
/// (columns at least 170 points wide, 8 apart).
class DebugPresetGrid : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMinimumColumnWidth = 170;
    static constexpr int kSpacing = 8;

    explicit DebugPresetGrid(QWidget* parent = nullptr);
    static int columnsFor(int width);
    int columnCount() const { return m_columns; }
    QPushButton* button(DebugAgentPreset preset) const;

signals:
    void presetChosen(velm::DebugAgentPreset preset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(int columns);

    QGridLayout* m_grid;
    QList<QPushButton*> m_buttons;
    int m_columns = 0;
};

/// The Agent UI tab: pickers, identity fields and payload editors bound to
/// the root view's inputs, the actions, the queue and the presets.
class AgentSimulationTab : public WidgetBase {
    Q_OBJECT
public:
    AgentSimulationTab(DebugAgentSimulation& simulation, DebugAgentInputs& inputs, QWidget* parent = nullptr);

    void apply();
    void hide();
    void reset();
    void queueMessage();
    void queueThree();
    void clearQueue();
    void loadPreset(DebugAgentPreset preset);
    QString queueTitle() const;
    DebugPresetGrid& presets() const { return *m_presets; }

private:
    void showInputs();
    void showQueue();
    void showPayloadEditor();
    void readAgentPicker();

    DebugAgentSimulation& m_simulation;
    DebugAgentInputs& m_inputs;
    bool m_showing = false;
    QLabel* m_feedback;
    QComboBox *m_display, *m_status, *m_overlay, *m_agent;
    QLineEdit *m_title, *m_project, *m_branch;
    QPlainTextEdit *m_summary, *m_pending;
    QWidget* m_pendingGroup;
    QGroupBox *m_permission, *m_elicitation, *m_multiStep;
    QLineEdit *m_toolName, *m_permissionSummary, *m_header, *m_question;
    QPlainTextEdit *m_details, *m_suggestions, *m_options, *m_selected;
    QGroupBox* m_queue;
    QWidget* m_queueRows;
    QVBoxLayout* m_queueRowsLayout;
    DebugPresetGrid* m_presets;
};

} // namespace velm

/*
 * Builds a debug form over one set of agent inputs and drives a simulation with it. Edits go from
 * field to inputs at once; the action buttons pass the inputs to the simulation and then copy them
 * back into the fields with showInputs. The queue list runs the other way: the simulation's
 * companionChanged signal makes showQueue rebuild the rows and the agent picker. Both share
 * m_showing, true while code fills the fields, so that signals raised by the filling are not taken
 * for edits. The preset grid reflows with its width and reports the chosen preset to the tab.
 */
#include "ui/debug/AgentSimulationTab.h"

#include "ui/debug/DebugAgentSimulation.h"
#include "ui/debug/DebugTextCuts.h"
#include "ui/debug/DebugWidgets.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velm {

using namespace debugui;

namespace {

/// A monospaced editor named as the caption above it reads.
QPlainTextEdit* editor(const QString& name, int minimumHeight, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setAccessibleName(name);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    edit->setFont(font);
    edit->setMinimumHeight(minimumHeight);
    // setFixedHeight sets both the minimum and the maximum, so a minimumHeight of 80 gives an
    // editor exactly 100 pixels high, and longer text scrolls inside it.
    edit->setFixedHeight(minimumHeight + 20);
    return edit;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Puts a caption in front of a field and lets the field take the remaining width. The layout
// reparents the field to the returned box, whatever parent it was created with. An editable
// drop-down must be made editable before it comes here, since it has no text box until then.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QLabel* name = caption(label, true);
    // The caption names the field for a screen reader too.
    name->setBuddy(field);
    // An editable drop-down's text box is a node of its own, which the
    // buddy does not name.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(label);
    row->addWidget(name);
    row->addWidget(field, 1);
    return box;
}

// Adds the titles in the order of the list, so an index in the drop-down is also the index of its
// value. The activated handlers and showInputs both convert by that index, so the items must not
// be sorted or filtered.
template <typename Value> QComboBox* picker(const QList<Value>& values, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setMaximumWidth(180);
    for (const Value& value : values)
        combo->addItem(debugagent::title(value));
    return combo;
}

} // namespace

// ---- Preset grid

DebugPresetGrid::DebugPresetGrid(QWidget* parent) : WidgetBase(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kSpacing);
    m_grid->setVerticalSpacing(kSpacing);
    // The buttons are appended in the order of allPresets(), which button() relies on to find one
    // by its preset.
    for (DebugAgentPreset preset : debugagent::allPresets()) {
        auto* button = new QPushButton(debugagent::title(preset), this);
        button->setObjectName(QStringLiteral("preset-") + debugagent::rawValue(preset));
        button->setMinimumWidth(0);
        // With an ignored size hint and no minimum width, a long title cannot widen its column or
        // keep the grid from shrinking; the column stretch alone shares out the width.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, preset] { emit presetChosen(preset); });
        m_buttons.append(button);
    }
    // Gives the buttons a place before the first resize event brings a real width.
    layOut(2);
}

// The spacing is added once to the width because n columns have only n - 1 gaps. With a minimum of
// 100 and a spacing of 8, for instance, a width of 208 gives 216 / 108 = 2 columns and 207 gives
// 1. A width too small for one column still gives 1, which also keeps layOut from dividing by
// zero.
int DebugPresetGrid::columnsFor(int width)
{
    return std::max(1, (width + kSpacing) / (kMinimumColumnWidth + kSpacing));
}

// A preset that is not in the list has index -1, for which value() returns null.
QPushButton* DebugPresetGrid::button(DebugAgentPreset preset) const
{
    return m_buttons.value(debugagent::allPresets().indexOf(preset));
}

void DebugPresetGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut(columnsFor(event->size().width()));
}

void DebugPresetGrid::layOut(int columns)
{
    // Most resize steps keep the column count, and then the grid is left untouched.
    if (columns == m_columns)
        return;
    // Runs over the larger of the old and new counts so that dropped columns lose their stretch.
    // Going from 4 columns to 2 sets columns 2 and 3 back to 0; otherwise they would stay empty
    // but still take their share of the width.
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    // removeWidget only takes a button out of the layout; the button remains a child of the grid
    // and is placed again below.
    for (QPushButton* button : std::as_const(m_buttons))
        m_grid->removeWidget(button);
    // Fills row by row: with 2 columns, the button at index 4 goes to row 2, column 0.
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_grid->addWidget(m_buttons[i], int(i / columns), int(i % columns));
}

// ---- The tab

AgentSimulationTab::AgentSimulationTab(DebugAgentSimulation& simulation, DebugAgentInputs& inputs, QWidget* parent)
    : WidgetBase(parent), m_simulation(simulation), m_inputs(inputs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(10);

    // Agent State
    auto* state = new QGroupBox(QStringLiteral("Agent State"), this);
    auto* stateColumn = new QVBoxLayout(state);
    stateColumn->setSpacing(6);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* applyButton = new QPushButton(QStringLiteral("Apply"), state);
    applyButton->setObjectName(QStringLiteral("apply"));
    applyButton->setDefault(true);
    auto* hideButton = new QPushButton(QStringLiteral("Hide"), state);
    hideButton->setObjectName(QStringLiteral("hide"));
    auto* resetButton = new QPushButton(QStringLiteral("Reset"), state);
    resetButton->setObjectName(QStringLiteral("reset"));
    connect(applyButton, &QPushButton::clicked, this, &AgentSimulationTab::apply);
    connect(hideButton, &QPushButton::clicked, this, &AgentSimulationTab::hide);
    connect(resetButton, &QPushButton::clicked, this, &AgentSimulationTab::reset);
    actions->addWidget(applyButton);
    actions->addWidget(hideButton);
    actions->addWidget(resetButton);
    actions->addStretch(1);
    // Starts empty; its text comes from the inputs' agentActionFeedback, after an action or when a
    // queued session is removed.
    m_feedback = caption(QString(), true);
    m_feedback->setObjectName(QStringLiteral("agentActionFeedback"));
    actions->addWidget(m_feedback);
    stateColumn->addLayout(actions);
    stateColumn->addWidget(divider(state));
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    m_display = picker(debugagent::allDisplayStates(), state);
    m_status = picker(debugagent::allStatuses(), state);
    m_overlay = picker(debugagent::allOverlayStates(), state);
    m_display->setObjectName(QStringLiteral("displayPicker"));
    m_status->setObjectName(QStringLiteral("statusPicker"));
    m_overlay->setObjectName(QStringLiteral("overlayPicker"));
    pickers->addWidget(labelled(QStringLiteral("Display"), m_display, state));
    pickers->addWidget(labelled(QStringLiteral("Status"), m_status, state));
    pickers->addWidget(labelled(QStringLiteral("Overlay"), m_overlay, state));
    pickers->addStretch(1);
    stateColumn->addLayout(pickers);
    stateColumn->addWidget(divider(state));
    auto* identity = new QHBoxLayout;
    identity->setSpacing(8);
    m_agent = new QComboBox(state);
    m_agent->setObjectName(QStringLiteral("agentPicker"));
    // Must come before labelled(), which names the drop-down's text box for screen readers and
    // finds none while the drop-down is not editable.
    m_agent->setEditable(true);
    m_agent->setMaximumWidth(180);
    m_title = new QLineEdit(state);
    m_project = new QLineEdit(state);
    m_branch = new QLineEdit(state);
    m_title->setObjectName(QStringLiteral("agentTitle"));
    m_project->setObjectName(QStringLiteral("agentProject"));
    m_branch->setObjectName(QStringLiteral("agentBranch"));
    identity->addWidget(labelled(QStringLiteral("Agent"), m_agent, state));
    identity->addWidget(labelled(QStringLiteral("Title"), m_title, state));
    identity->addWidget(labelled(QStringLiteral("Project"), m_project, state));
    identity->addWidget(labelled(QStringLiteral("Branch"), m_branch, state));
    stateColumn->addLayout(identity);
    column->addWidget(state);

    // Content
    auto* content = new QGroupBox(QStringLiteral("Content"), this);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setSpacing(4);
    contentColumn->addWidget(caption(QStringLiteral("Summary Markdown"), true));
    m_summary = editor(QStringLiteral("Summary Markdown"), 80, content);
    m_summary->setObjectName(QStringLiteral("summaryEditor"));
    contentColumn->addWidget(m_summary);
    // Caption and editor share one widget so that showPayloadEditor can hide them together.
    m_pendingGroup = new QWidget(content);
    auto* pendingColumn = new QVBoxLayout(m_pendingGroup);
    pendingColumn->setContentsMargins(0, 0, 0, 0);
    pendingColumn->setSpacing(4);
    pendingColumn->addWidget(caption(QStringLiteral("Pending Message"), true));
    m_pending = editor(QStringLiteral("Pending Message"), 60, m_pendingGroup);
    m_pending->setObjectName(QStringLiteral("pendingEditor"));
    pendingColumn->addWidget(m_pending);
    contentColumn->addWidget(m_pendingGroup);
    column->addWidget(content);

    // Payloads
    m_permission = new QGroupBox(QStringLiteral("Permission Payload"), this);
    m_permission->setObjectName(QStringLiteral("permissionEditor"));
    auto* permissionColumn = new QVBoxLayout(m_permission);
    permissionColumn->setSpacing(4);
    auto* permissionRow = new QHBoxLayout;
    permissionRow->setSpacing(8);
    m_toolName = new QLineEdit(m_permission);
    m_permissionSummary = new QLineEdit(m_permission);
    permissionRow->addWidget(labelled(QStringLiteral("Tool Name"), m_toolName, m_permission));
    permissionRow->addWidget(labelled(QStringLiteral("Summary"), m_permissionSummary, m_permission));
    permissionColumn->addLayout(permissionRow);
    permissionColumn->addWidget(caption(QStringLiteral("Details"), true));
    m_details = editor(QStringLiteral("Details"), 60, m_permission);
    permissionColumn->addWidget(m_details);
    permissionColumn->addWidget(caption(QStringLiteral("Suggestions (one per line)"), true));
    m_suggestions = editor(QStringLiteral("Suggestions"), 50, m_permission);
    permissionColumn->addWidget(m_suggestions);
    column->addWidget(m_permission);

    m_elicitation = new QGroupBox(QStringLiteral("Elicitation Payload"), this);
    m_elicitation->setObjectName(QStringLiteral("elicitationEditor"));
    auto* elicitationColumn = new QVBoxLayout(m_elicitation);
    elicitationColumn->setSpacing(4);
    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(8);
    m_header = new QLineEdit(m_elicitation);
    m_question = new QLineEdit(m_elicitation);
    questionRow->addWidget(labelled(QStringLiteral("Header"), m_header, m_elicitation));
    questionRow->addWidget(labelled(QStringLiteral("Question"), m_question, m_elicitation));
    elicitationColumn->addLayout(questionRow);
    elicitationColumn->addWidget(caption(QStringLiteral("Options (one per line)"), true));
    m_options = editor(QStringLiteral("Options"), 60, m_elicitation);
    elicitationColumn->addWidget(m_options);
    elicitationColumn->addWidget(caption(QStringLiteral("Selected Options (comma/newline separated)"), true));
    m_selected = editor(QStringLiteral("Selected Options"), 40, m_elicitation);
    elicitationColumn->addWidget(m_selected);
    column->addWidget(m_elicitation);

    m_multiStep = new QGroupBox(QStringLiteral("Multi-Step Elicitation (hardcoded 3 questions)"), this);
    m_multiStep->setObjectName(QStringLiteral("multiStepCaption"));
    auto* multiStepColumn = new QVBoxLayout(m_multiStep);
    multiStepColumn->addWidget(caption(
        QStringLiteral("Q1: Auth method (single) \u2192 Q2: Features (multi) \u2192 Q3: Storage (single)"), true));
    column->addWidget(m_multiStep);

    // Queue
    m_queue = new QGroupBox(this);
    m_queue->setObjectName(QStringLiteral("queue"));
    auto* queueColumn = new QVBoxLayout(m_queue);
    queueColumn->setSpacing(8);
    auto* queueControls = new QHBoxLayout;
    queueControls->setSpacing(8);
    auto* queueMessageButton = new QPushButton(QStringLiteral("Queue Message"), m_queue);
    queueMessageButton->setObjectName(QStringLiteral("queueMessage"));
    auto* queueThreeButton = new QPushButton(QStringLiteral("Queue 3"), m_queue);
    queueThreeButton->setObjectName(QStringLiteral("queueThree"));
    auto* clearButton = new QPushButton(QStringLiteral("Clear Queue"), m_queue);
    clearButton->setObjectName(QStringLiteral("clearQueue"));
    connect(queueMessageButton, &QPushButton::clicked, this, &AgentSimulationTab::queueMessage);
    connect(queueThreeButton, &QPushButton::clicked, this, &AgentSimulationTab::queueThree);
    connect(clearButton, &QPushButton::clicked, this, &AgentSimulationTab::clearQueue);
    queueControls->addWidget(queueMessageButton);
    queueControls->addWidget(queueThreeButton);
    queueControls->addWidget(clearButton);
    queueControls->addStretch(1);
    queueColumn->addLayout(queueControls);
    // The rows have a widget of their own, so showQueue can empty its layout without touching the
    // buttons above and can hide the whole list when there are no sessions.
    m_queueRows = new QWidget(m_queue);
    m_queueRowsLayout = new QVBoxLayout(m_queueRows);
    m_queueRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_queueRowsLayout->setSpacing(4);
    queueColumn->addWidget(m_queueRows);
    column->addWidget(m_queue);

    // Presets
    auto* presetsBox = new QGroupBox(QStringLiteral("Presets"), this);
    auto* presetsColumn = new QVBoxLayout(presetsBox);
    m_presets = new DebugPresetGrid(presetsBox);
    presetsColumn->addWidget(m_presets);
    connect(m_presets, &DebugPresetGrid::presetChosen, this, &AgentSimulationTab::loadPreset);
    column->addWidget(presetsBox);
    column->addStretch(1);

    // Edits write the inputs at once; the companion sees them on Apply.
    auto bindLine = [this](QLineEdit* field, QString DebugAgentInputs::*member) {
        // textEdited is emitted for the user's typing but not for setText, so this binding needs
        // no m_showing check. The pointer to member lets one function serve every text field.
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) { m_inputs.*member = text; });
    };
    auto bindEditor = [this](QPlainTextEdit* edit, QString DebugAgentInputs::*member) {
        // QPlainTextEdit has no signal for user edits alone: textChanged also follows
        // setPlainText. The check keeps showInputs from writing the inputs back while it reads
        // them.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, member] {
            if (!m_showing)
                m_inputs.*member = edit->toPlainText();
        });
    };
    bindLine(m_title, &DebugAgentInputs::agentTitle);
    bindLine(m_project, &DebugAgentInputs::agentProject);
    bindLine(m_branch, &DebugAgentInputs::agentBranch);
    bindLine(m_toolName, &DebugAgentInputs::permissionToolName);
    bindLine(m_permissionSummary, &DebugAgentInputs::permissionSummary);
    bindLine(m_header, &DebugAgentInputs::elicitationHeader);
    bindLine(m_question, &DebugAgentInputs::elicitationQuestion);
    bindEditor(m_summary, &DebugAgentInputs::summaryText);
    bindEditor(m_pending, &DebugAgentInputs::pendingMessage);
    bindEditor(m_details, &DebugAgentInputs::permissionDetails);
    bindEditor(m_suggestions, &DebugAgentInputs::permissionSuggestions);
    bindEditor(m_options, &DebugAgentInputs::elicitationOptions);
    bindEditor(m_selected, &DebugAgentInputs::elicitationSelectedOptions);
    // activated is emitted when the user picks an item, not when showInputs sets the index, so
    // these handlers need no m_showing check.
    connect(m_display, &QComboBox::activated, this,
            [this](int index) { m_inputs.displayState = debugagent::allDisplayStates().value(index); });
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { m_inputs.agentStatus = debugagent::allStatuses().value(index); });
    connect(m_overlay, &QComboBox::activated, this, [this](int index) {
        m_inputs.overlayState = debugagent::allOverlayStates().value(index);
        // The overlay decides which payload editor applies, so the visible box changes at once,
        // before Apply.
        showPayloadEditor();
    });
    // Two signals feed the agent name: activated for a pick from the list and editTextChanged for
    // typing. The second also fires when showQueue refills the drop-down, hence its check.
    connect(m_agent, &QComboBox::activated, this, [this] { readAgentPicker(); });
    connect(m_agent, &QComboBox::editTextChanged, this, [this] {
        if (!m_showing)
            readAgentPicker();
    });
    // Keeps the queue current when the simulation changes without a button of this tab being
    // pressed.
    connect(&m_simulation, &DebugAgentSimulation::companionChanged, this, &AgentSimulationTab::showQueue);
    // Comes last because it touches every field built above; it also sets the queue title and
    // hides the payload boxes that do not apply.
    showInputs();
}

void AgentSimulationTab::readAgentPicker()
{
    // A listed name stands for its identifier; anything else is taken as typed.
    const QString text = m_agent->currentText();
    // findText matches the whole text and its case by default, so a listed name typed in another
    // case is not found and is stored as typed. An index of -1 means no match.
    const int index = m_agent->findText(text);
    m_inputs.agentName = index >= 0 ? m_agent->itemData(index).toString() : text;
}

// Copies the inputs into every field. m_showing stays true until the end, so a return added in
// between would have to reset it, or the text editors and the agent box would stop recording
// edits.
void AgentSimulationTab::showInputs()
{
    m_showing = true;
    m_feedback->setText(m_inputs.agentActionFeedback);
    // A value missing from the list gives index -1, which leaves the drop-down without a
    // selection.
    m_display->setCurrentIndex(int(debugagent::allDisplayStates().indexOf(m_inputs.displayState)));
    m_status->setCurrentIndex(int(debugagent::allStatuses().indexOf(m_inputs.agentStatus)));
    m_overlay->setCurrentIndex(int(debugagent::allOverlayStates().indexOf(m_inputs.overlayState)));
    // Unchanged text is not set again, because setText moves the cursor to the end and drops the
    // selection and the undo history.
    auto setLine = [](QLineEdit* field, const QString& text) {
        if (field->text() != text)
            field->setText(text);
    };
    // The same holds for the editors: setPlainText would reset the cursor and the undo history
    // even for equal text.
    auto setEditor = [](QPlainTextEdit* edit, const QString& text) {
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    };
    setLine(m_title, m_inputs.agentTitle);
    setLine(m_project, m_inputs.agentProject);
    setLine(m_branch, m_inputs.agentBranch);
    setLine(m_toolName, m_inputs.permissionToolName);
    setLine(m_permissionSummary, m_inputs.permissionSummary);
    setLine(m_header, m_inputs.elicitationHeader);
    setLine(m_question, m_inputs.elicitationQuestion);
    setEditor(m_summary, m_inputs.summaryText);
    setEditor(m_pending, m_inputs.pendingMessage);
    setEditor(m_details, m_inputs.permissionDetails);
    setEditor(m_suggestions, m_inputs.permissionSuggestions);
    setEditor(m_options, m_inputs.elicitationOptions);
    setEditor(m_selected, m_inputs.elicitationSelectedOptions);
    showPayloadEditor();
    showQueue();
    m_showing = false;
}

// At most one of the four parts is visible. The single and multi elicitation states share one
// editor, the multi-step state shows only its caption box, and the pending message appears only
// when there is no overlay.
void AgentSimulationTab::showPayloadEditor()
{
    const DebugAgentOverlayState overlay = m_inputs.overlayState;
    m_pendingGroup->setVisible(overlay == DebugAgentOverlayState::none);
    m_permission->setVisible(overlay == DebugAgentOverlayState::permission);
    m_elicitation->setVisible(overlay == DebugAgentOverlayState::elicitationSingle ||
                              overlay == DebugAgentOverlayState::elicitationMulti);
    m_multiStep->setVisible(overlay == DebugAgentOverlayState::elicitationMultiStep);
}

QString AgentSimulationTab::queueTitle() const
{
    return m_queue->title();
}

// Rebuilds the queue title, the rows and the agent picker from the simulation's present sessions.
// Nothing is carried over from the old rows, so each call gives a complete list.
void AgentSimulationTab::showQueue()
{
    // Runs both inside showInputs, where the flag is already true, and directly from
    // companionChanged, where it is false. Restoring the earlier value instead of writing false
    // keeps the outer showInputs guarded until it finishes.
    const bool wasShowing = m_showing;
    m_showing = true;
    const QList<AgentSession> sessions = m_simulation.queuedSessions();
    m_queue->setTitle(QStringLiteral("Queue (%1 active)").arg(sessions.size()));
    // takeAt hands over the layout item, which does not own its widget, so the two are deleted
    // separately. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_queueRowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString displayed = m_simulation.displayedSessionId();
    QStringList agents;
    for (const AgentSession& session : sessions) {
        agents.append(session.agent);
        auto* row = new QWidget(m_queueRows);
        row->setObjectName(QStringLiteral("queueRow"));
        // Stores the session's identifier on the row, where it can be read back through the
        // property system.
        row->setProperty("requestId", session.requestId);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* dot = new TintedLabel(row);
        dot->setObjectName(QStringLiteral("queueDot"));
        dot->setFixedSize(6, 6);
        // A radius of 3 on a 6 by 6 label makes it a full circle.
        dot->setCornerRadius(3);
        // The dot of the session on display takes the highlight color, the others a faded
        // secondary one.
        const bool isDisplayed = session.requestId == displayed;
        dot->setProperty("displayed", isDisplayed);
        dot->setBackground(isDisplayed ? palette().color(QPalette::Highlight) : secondaryColor(*this, 0.4));
        layout->addWidget(dot);
        // One line: the summary's line breaks show as spaces.
        QString firstLine = debugtext::firstCharacters(session.summary, debugtext::kQueueSummaryShown);
        // Runs after the cut, so only the characters that will be shown are scanned. Replacement
        // is one for one: a carriage return followed by a line feed becomes two spaces. 0x2028 and
        // 0x2029 are Unicode's line and paragraph separators.
        for (QChar& character : firstLine) {
            if (character == u'\n' || character == u'\r' || character == QChar(0x2028) || character == QChar(0x2029))
                character = u' ';
        }
        QLabel* summary = caption(firstLine);
        summary->setObjectName(QStringLiteral("queueSummary"));
        layout->addWidget(summary, 1);
        layout->addWidget(caption(session.agent, true));
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("queueRemove"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setAutoRaise(true);
        // Copied for the handler, which runs long after the local session list is gone.
        const QString requestId = session.requestId;
        connect(remove, &QToolButton::clicked, this, [this, requestId] {
            m_simulation.removeQueuedSession(m_inputs, requestId);
            // Only the feedback text is read back here, not the other fields; the rows change when
            // the simulation emits companionChanged.
            m_feedback->setText(m_inputs.agentActionFeedback);
        });
        layout->addWidget(remove);
        m_queueRowsLayout->addWidget(row);
    }
    m_queueRows->setVisible(!sessions.isEmpty());
    // The agent picker offers the queued sessions' agents too.
    const QString agentName = m_inputs.agentName;
    // Clearing also empties the text box and emits editTextChanged. Without m_showing,
    // readAgentPicker would then store an empty agent name in the inputs.
    m_agent->clear();
    // The display name is the item's text and the identifier its data, the pairing that
    // readAgentPicker uses to turn a chosen name back into an identifier.
    for (const QString& agent : debugagent::agentNameOptions(agentName, agents))
        m_agent->addItem(debugagent::agentDisplayName(agent), agent);
    // Looks the agent up by identifier, not by display name. A name without an item goes into the
    // text box as it is.
    const int current = m_agent->findData(agentName);
    if (current >= 0)
        m_agent->setCurrentIndex(current);
    else
        m_agent->setEditText(agentName);
    m_showing = wasShowing;
}

// The handlers from here to clearQueue share one pattern: the simulation works on the inputs, then
// showInputs brings the fields, the feedback text and the queue in line with them.
void AgentSimulationTab::apply()
{
    m_simulation.apply(m_inputs);
    showInputs();
}

void AgentSimulationTab::hide()
{
    m_simulation.hide(m_inputs);
    showInputs();
}

void AgentSimulationTab::reset()
{
    m_simulation.reset(m_inputs);
    showInputs();
}

void AgentSimulationTab::queueMessage()
{
    m_simulation.queueSession(m_inputs, 0, true);
    showInputs();
}

void AgentSimulationTab::queueThree()
{
    m_simulation.queueBatch(m_inputs);
    showInputs();
}

void AgentSimulationTab::clearQueue()
{
    m_simulation.clearQueue(m_inputs);
    showInputs();
}

// The inputs must be loaded before apply(), which sends them to the simulation and then shows them
// in the fields. Choosing a preset therefore takes effect at once, with no separate press of
// Apply.
void AgentSimulationTab::loadPreset(DebugAgentPreset preset)
{
    m_inputs.loadPreset(preset);
    apply();
}

} // namespace velm

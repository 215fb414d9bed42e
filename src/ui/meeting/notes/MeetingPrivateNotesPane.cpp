/*
 * Builds a scrolling column with the meeting title above the private notes and keeps it in step
 * with the view model in both directions. Typing goes from the two fields into the model; model
 * signals, new layout values and palette changes end in refresh, which builds both sets of inputs
 * afresh and applies them. While a saved meeting is being applied, refresh only remembers that it
 * was asked and runs once at the end. The lock overlay lies over the scroll area outside any
 * layout, so resizing sets its geometry by hand.
 */
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingEditsSaveErrorLine.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTitleField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velm {

MeetingPrivateNotesPane::MeetingPrivateNotesPane(MeetingViewModel& model, velmomarkdown::CommandBus& bus,
                                                 const MeetingPrivateNotesLayout& layout, QWidget* parent,
                                                 MeetingLockOverlay::Clock clock)
    : WidgetBase(parent), m_model(model), m_layout(layout)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Scrolled with the wheel and to the focused field; no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll));
    m_scroll->viewport()->setAutoFillBackground(false);

    // The column keeps its width and sits in the middle of the pane.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(16, 40, 16, 40);
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(12);
    centring->addStretch(1);
    centring->addWidget(m_column, 0, Qt::AlignTop);
    centring->addStretch(1);

    m_title = new MeetingTitleField;
    m_title->setFieldName(tr("Meeting title"));
    // The editor starts with default inputs; the refresh at the end of the constructor gives it
    // the model's text and sizes.
    MeetingNotesEditorInputs first;
    m_editor = new MeetingNotesEditor(first, bus);
    m_editor->setAccessibleName(tr("Private notes"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(static_cast<int>(layout.hInset), 0, 0, 0);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);
    column->addWidget(new MeetingEditsSaveErrorLine(model));
    column->addWidget(m_editor, 1);
    column->addStretch(0);
    m_scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    m_overlay = new MeetingLockOverlay(this, std::move(clock));
    m_overlay->setLocked(model.locked(), false);
    m_overlay->raise();

    // Text equal to the model's is not written back. Without this test, text that refresh has just
    // put into the field could return as an edit and set off another round.
    connect(m_title, &ResizingTextView::textChanged, this, [this](const QString& text) {
        if (text != m_model.session().name)
            m_model.setMeetingName(text);
    });
    connect(m_editor, &MeetingNotesEditor::textChanged, this, [this](const QString& text) {
        if (text != m_model.session().privateNotes)
            m_model.setPrivateNotes(text);
    });
    // A flush stores what an input method was still composing.
    connect(&model.editsWriter(), &MeetingEditsWriter::aboutToFlush, this, [this] {
        m_title->commitComposition();
        m_editor->commitComposition();
    });
    // The inputs come from several model properties, so a change in one of them rebuilds them all.
    // The lock has its own connection below, because the overlay must change along with the
    // fields.
    for (auto signal : {&MeetingViewModel::sessionChanged, &MeetingViewModel::sessionNotesChanged,
                        &MeetingViewModel::reviewRecordingChanged, &MeetingViewModel::privateNotesFocusTokenChanged,
                        &MeetingViewModel::phaseChanged, &MeetingViewModel::speakerNamesChanged,
                        &MeetingViewModel::speakerMentionColorsChanged})
        connect(&model, signal, this, &MeetingPrivateNotesPane::refresh);
    // A saved meeting being opened changes many of these in turn: its notes
    // editors are given their inputs once, when all of them are set.
    connect(&model, &MeetingViewModel::savedMeetingApplied, this, [this] {
        // The flag is cleared before the call, so several held requests lead to one refresh, and
        // none runs if nothing was held.
        if (std::exchange(m_refreshHeld, false))
            refresh();
    });
    connect(&model, &MeetingViewModel::lockedChanged, this, [this] {
        m_overlay->setLocked(m_model.locked(), !m_layout.reduceMotion);
        refresh();
    });
    connect(&model, &MeetingViewModel::lockPulseChanged, this, [this] { m_overlay->pulse(); });
    refresh();
}

void MeetingPrivateNotesPane::setLayoutValues(const MeetingPrivateNotesLayout& layout)
{
    // The split layout passes its values on every resize step.
    if (layout == m_layout)
        return;
    // Stored before refresh, which reads the sizes from m_layout and not from the argument.
    m_layout = layout;
    refresh();
}

void MeetingPrivateNotesPane::setCursorExclusion(std::function<bool(QPoint inWindow)> excluded)
{
    m_cursorExcluded = std::move(excluded);
    refresh();
}

QString MeetingPrivateNotesPane::meetingKey() const
{
    // The key tells one meeting's title and notes from another's; refresh uses it as the title's
    // identity and as the end of the notes' document id.
    const auto& recording = m_model.reviewRecording();
    return recording ? recording->id.toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("live");
}

void MeetingPrivateNotesPane::refresh()
{
    // Returning here leaves both fields as they were; the savedMeetingApplied handler catches up.
    if (m_model.applyingSavedMeeting()) {
        m_refreshHeld = true;
        return;
    }
    const bool locked = m_model.locked();
    const QString key = meetingKey();
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;

    // The column, its 12-point padding included, is as wide as the split layout allows: wider, it
    // would run under the transcript panel.
    m_column->setFixedWidth(static_cast<int>(std::max(m_layout.columnWidth, 1.0)));

    MeetingTitleInputs title;
    title.text = m_model.session().name;
    title.readOnly = m_layout.readOnly;
    title.isEditable = !locked;
    title.fontSize = 1.5 * m_layout.noteSize;
    title.placeholder = tr("Meeting title");
    title.identity = key;
    // Counting the token up makes each request a new value, so asking for the focus twice in a row
    // still counts as a change. The change signal leads back into refresh, which hands the token
    // to the editor. A locked meeting takes no request.
    title.onMoveToNotes = [this] {
        if (!m_model.locked())
            m_model.setPrivateNotesFocusToken(m_model.privateNotesFocusToken() + 1);
    };
    m_title->applyInputs(title);

    MeetingNotesEditorInputs notes;
    notes.text = m_model.session().privateNotes;
    notes.readOnly = m_layout.readOnly;
    notes.editable = !locked;
    notes.pitch = m_layout.pitch;
    notes.hInset = m_layout.hInset;
    notes.topInset = m_layout.topInset;
    notes.fontSize = m_layout.noteSize;
    notes.placeholder = tr("A space for private notes about your meeting.");
    notes.documentId = QStringLiteral("meeting-private-notes-") + key;
    notes.focusToken = m_model.privateNotesFocusToken();
    // Each entry holds a light and a dark colour; only the one for the current scheme is passed
    // on, which is why a palette change has to refresh.
    const auto colors = m_model.speakerMentionColors();
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        notes.mentionColors.insert(it.key(), dark ? it.value().second : it.value().first);
    notes.moreMentionColors = m_model.speakerMentionColorIndex();
    notes.dark = dark;
    notes.isCursorExcluded = m_cursorExcluded;
    m_editor->applyInputs(notes);

    fitEditorToPane();
}

void MeetingPrivateNotesPane::fitEditorToPane()
{
    // The editor reaches down to the bottom of the visible pane, and no
    // further: an empty page shows no scroll bar.
    const auto margins = m_scroll->widget()->layout()->contentsMargins();
    // The 12 is the column's spacing. With a viewport 600 high, margins of 40 above and below and
    // a title 30 high, 600 - 80 - 30 - 12 leaves 478. A pane too low for that gives a negative
    // rest, which the next step raises to 0.
    const int rest =
        m_scroll->viewport()->height() - margins.top() - margins.bottom() - m_title->sizeHint().height() - 12;
    m_editor->setMinimumHeight(std::max(0, rest));
}

void MeetingPrivateNotesPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
    fitEditorToPane();
}

void MeetingPrivateNotesPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Mentions and the completed ink have a light and a dark colour.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace velm

/*
 * Builds the recording and output cards of a mode and ties their controls to the editor's working
 * copy. User changes go through ModeEditorSession, and its modeChanged signal leads back to
 * refresh(), which writes the stored values into the controls and works out which are usable. The
 * global playback and auto paste defaults are plain values fixed at construction, whereas the
 * organisation rule and the realtime exclusion are functions asked again on each refresh(). Both
 * functions may be null, which means no restriction.
 */
#include "ui/modes/ModeOptionCards.h"

#include "ui/kit/InfoButton.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/PlaybackSuppressionPicker.h"
#include "ui/settings/ConfigurationToggle.h"
#include "ui/settings/SettingsCard.h"
#include "ui/text/ResizingTextView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

namespace {

using AutoPasteOption = ModeEditorSession::AutoPasteOption;

// The parent given here is provisional, because optionRow() moves the label into the row it
// builds.
QLabel* rowTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

/// Title, help, a gap and the control, at least 28 points high.
QWidget* optionRow(QLabel* title, QList<QWidget*> infos, QWidget* control, QWidget* parent)
{
    // The row adopts the title, the info buttons and the control, so callers can create them
    // without a parent and need not delete them. The info list may be empty, and its order is the
    // order on screen.
    auto* row = new QWidget(parent);
    row->setMinimumHeight(28);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    title->setParent(row);
    line->addWidget(title);
    for (QWidget* info : infos) {
        info->setParent(row);
        line->addWidget(info);
    }
    line->addStretch(1);
    control->setParent(row);
    line->addWidget(control);
    // The visible title doubles as the accessible name, which ties the control to its label for
    // assistive technology.
    control->setAccessibleName(title->text());
    // A ConfigurationToggle wraps a separate switch, which needs the name as well. For other
    // controls the cast gives null and the outer name is enough.
    if (auto* toggle = qobject_cast<ConfigurationToggle*>(control))
        toggle->toggleSwitch()->setAccessibleName(title->text());
    return row;
}

} // namespace

// The editor is held by reference and must outlive the cards. Both cards are built before the
// signal is connected and refresh() is called, because refresh() uses the controls of both without
// null checks.
ModeOptionCards::ModeOptionCards(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildRecordingCard());
    column->addWidget(buildOutputCard());
    connect(&m_deps.editor, &ModeEditorSession::modeChanged, this, &ModeOptionCards::refresh);
    refresh();
}

QString ModeOptionCards::systemAudioHelp()
{
    return tr("If enabled, what the computer plays (the default output) is recorded along with your microphone.");
}

QString ModeOptionCards::organizationDisabledText()
{
    return tr("This option has been disabled by your Organization");
}

QString ModeOptionCards::scriptPlaceholder()
{
    return tr("Write a /bin/sh script here. It gets your dictated text on standard input and in "
              "$VELMORANDINE_USER_MESSAGE;\n{{user_message}} stands for that variable.");
}

// The argument is the global setting, not the mode's own choice: true gives "currently On", false
// "currently Off".
QString ModeOptionCards::autoPasteHelp(bool globalEnabled)
{
    return tr("Pastes the text into the active app when recording stops. Default follows the global setting, "
              "currently %1.")
        .arg(globalEnabled ? tr("On") : tr("Off"));
}

QWidget* ModeOptionCards::buildRecordingCard()
{
    auto* card = new SettingsCard(16, std::nullopt, this);
    card->setObjectName(QStringLiteral("ModeRecordingCard"));
    QVBoxLayout* rows = card->rows();
    rows->setSpacing(8);
    const Mode& mode = m_deps.editor.mode();

    PlaybackSuppressionPicker::Options playback;
    // The mode's key is part of the id, so the pickers of two modes with different keys have
    // different ids.
    playback.id = QStringLiteral("VelmoPickerPanel-") + mode.key + QStringLiteral("-playback");
    playback.globalDefaultRaw = m_deps.globalPlaybackRaw;
    playback.muffleAvailable = m_deps.muffleAvailable;
    playback.tapMixers = m_deps.tapMixers;
    // Created without a parent; optionRow() below gives it one.
    m_playback = new PlaybackSuppressionPicker(playback, mode.playbackBehavior);
    connect(m_playback, &PlaybackSuppressionPicker::selectionChosen, this,
            [this](std::optional<PlaybackSuppression> chosen) {
                // The chosen optional is handed on as it is, empty included, and goes through the
                // mode's setter, whereas the other handlers on this card assign the field
                // directly.
                m_deps.editor.edit([&](Mode& edited) { edited.setPlaybackBehavior(chosen); });
            });
    rows->addWidget(optionRow(rowTitle(tr("Sound while recording"), card), {}, m_playback, card));

    m_systemAudio = new ConfigurationToggle(mode.useSystemAudio);
    m_systemAudioTitle = rowTitle(tr("Record from system audio"), card);
    m_systemAudioInfo = new InfoButton(systemAudioHelp(), 300);
    // The second info button takes the place of the normal help when the organisation forbids the
    // option. It has no member pointer: refresh() finds it by the object name set below, so the
    // two strings must stay identical. It starts hidden until refresh() has asked for the rule.
    auto* disabledInfo = new InfoButton(organizationDisabledText(), 300);
    disabledInfo->setObjectName(QStringLiteral("SystemAudioOrganizationInfo"));
    disabledInfo->hide();
    connect(m_systemAudio, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.useSystemAudio = on; }); });
    rows->addWidget(optionRow(m_systemAudioTitle, {m_systemAudioInfo, disabledInfo}, m_systemAudio, card));

    // The toggle row and its caption get a container of their own, so the caption sits 4 pixels
    // below its row instead of the card's usual 8.
    auto* speakers = new QWidget(card);
    auto* speakersColumn = new QVBoxLayout(speakers);
    speakersColumn->setContentsMargins(0, 0, 0, 0);
    speakersColumn->setSpacing(4);
    m_speakers = new ConfigurationToggle(mode.diarize);
    connect(m_speakers, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.diarize = on; }); });
    speakersColumn->addWidget(optionRow(
        rowTitle(tr("Identify Speakers"), speakers),
        {new InfoButton(tr("If enabled, speakers will be separated and identified (Speaker 1, Speaker 2, Speaker 3, "
                           "etc.) in your recording."),
                        300)},
        m_speakers, speakers));
    // Explains a disabled toggle; refresh() shows it under exactly the condition that disables the
    // toggle.
    m_speakersCaption =
        new QLabel(tr("Cannot enable speaker separation while realtime is on for this model"), speakers);
    QFont caption = m_speakersCaption->font();
    caption.setPixelSize(11);
    m_speakersCaption->setFont(caption);
    m_speakersCaption->setForegroundRole(QPalette::PlaceholderText);
    speakersColumn->addWidget(m_speakersCaption);
    rows->addWidget(speakers);
    return card;
}

QWidget* ModeOptionCards::buildOutputCard()
{
    auto* card = new SettingsCard(16, std::nullopt, this);
    card->setObjectName(QStringLiteral("ModeOutputCard"));
    QVBoxLayout* rows = card->rows();
    rows->setSpacing(8);
    const Mode& mode = m_deps.editor.mode();

    // Stores just the mode's own switch. The help text below tells the user when the tone or
    // preset takes precedence over it.
    m_autocapitalize = new ConfigurationToggle(mode.autocapitalizeInsert);
    connect(m_autocapitalize, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.autocapitalizeInsert = on; }); });
    rows->addWidget(optionRow(
        rowTitle(tr("Autocapitalize Insert"), card),
        {new InfoButton(tr("Adjusts the first word of inserted text to match the cursor context. Casual and "
                           "Semi-casual tones always disable this adjustment. Balance always enables it. Otherwise, "
                           "this switch controls whether the adjustment runs."),
                        300)},
        m_autocapitalize, card));

    m_autoPaste = new VelmoSegmentedPicker();
    // Each option's value is the enum constant as an int. The handler below casts it back and
    // refresh() selects with the same cast, so the three places must agree on that form.
    m_autoPaste->setOptions({{int(AutoPasteOption::useDefault), tr("Default")},
                             {int(AutoPasteOption::on), tr("On")},
                             {int(AutoPasteOption::off), tr("Off")}});
    m_autoPaste->setSelection(int(m_deps.editor.autoPasteOption()));
    connect(m_autoPaste, &VelmoSegmentedPicker::selectionChosen, this, [this](const QVariant& value) {
        // An invalid QVariant converts to 0, which would be taken for whichever option has that
        // number, so it is ignored instead. Auto paste is stored through its own session method,
        // not through edit().
        if (value.isValid())
            m_deps.editor.setAutoPasteOption(AutoPasteOption(value.toInt()));
    });
    rows->addWidget(optionRow(rowTitle(tr("Auto paste"), card),
                              {new InfoButton(autoPasteHelp(m_deps.globalAutoPasteEnabled), 300)}, m_autoPaste, card));

    // Holds the switch and the editor together. refresh() hides only the editor when the script is
    // off, so the switch stays reachable.
    auto* script = new QWidget(card);
    auto* scriptColumn = new QVBoxLayout(script);
    scriptColumn->setContentsMargins(0, 0, 0, 0);
    scriptColumn->setSpacing(10);
    m_scriptEnabled = new ConfigurationToggle(mode.scriptEnabled);
    connect(m_scriptEnabled, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.scriptEnabled = on; }); });
    scriptColumn->addWidget(optionRow(rowTitle(tr("Enable script"), script), {}, m_scriptEnabled, script));
    m_script = new ResizingTextView(script);
    m_script->setObjectName(QStringLiteral("ModeScriptEditor"));
    m_script->setAccessibleName(tr("Script"));
    m_script->setPlaceholder(scriptPlaceholder());
    m_script->setEditable(true);
    m_script->setScrollable(true);
    m_script->setSelectable(true);
    m_script->setCanHaveNewLineCharacters(true);
    // The system's fixed-pitch font keeps the columns of a script aligned.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    m_script->setTextFont(mono);
    m_script->setGreedyWidth(true);
    m_script->setCornerRadius(8);
    m_script->setContentPadding(QMargins(10, 6, 10, 6));
    m_script->setShowsFocusRing(true);
    m_script->setFocusesNextByTab(true);
    m_script->setMinimumHeight(100);
    // The text is filled in before textChanged is connected, so loading a stored script cannot
    // count as an edit.
    m_script->setText(mode.script);
    // Each reported change stores the whole text in the working copy, not a difference.
    connect(m_script, &ResizingTextView::textChanged, this,
            [this](const QString& text) { m_deps.editor.edit([&](Mode& edited) { edited.script = text; }); });
    scriptColumn->addWidget(m_script);
    rows->addWidget(script);
    return card;
}

// Brings the controls in line with the working copy after any change, including those made
// elsewhere in the editor, such as a new voice model that alters whether speakers can be
// separated.
void ModeOptionCards::refresh()
{
    const Mode& mode = m_deps.editor.mode();
    m_playback->setSelection(mode.playbackBehavior);

    // Without a policy function, system audio is allowed.
    const bool systemAudioAllowed = !m_deps.systemAudioAllowed || m_deps.systemAudioAllowed();
    m_systemAudio->setValue(mode.useSystemAudio);
    // A forbidden option is disabled but keeps showing the stored value: with useSystemAudio true
    // and the rule false, the toggle is on and cannot be changed. The mode itself is not edited.
    m_systemAudio->setEnabled(systemAudioAllowed);
    m_systemAudioTitle->setForegroundRole(systemAudioAllowed ? QPalette::WindowText : QPalette::PlaceholderText);
    m_systemAudioInfo->setVisible(systemAudioAllowed);
    // The search starts at the title's parent, which is the row made by optionRow() and also holds
    // the info button. The visibility is the reverse of the normal help's, so one of the two is
    // shown at a time.
    if (auto* disabledInfo =
            m_systemAudioTitle->parentWidget()->findChild<InfoButton*>(QStringLiteral("SystemAudioOrganizationInfo")))
        disabledInfo->setVisible(!systemAudioAllowed);

    // Speaker separation is blocked while realtime is on and the chosen voice model cannot combine
    // the two. If realtimeOutput is false the model is not even asked, and the toggle stays
    // enabled with no caption.
    const bool realtimeBlocks =
        mode.realtimeOutput && m_deps.realtimeExcludesSpeakers && m_deps.realtimeExcludesSpeakers(mode.voiceModelID);
    m_speakers->setValue(mode.diarize);
    m_speakers->setEnabled(!realtimeBlocks);
    m_speakersCaption->setVisible(realtimeBlocks);

    m_autocapitalize->setValue(mode.autocapitalizeInsert);
    m_autoPaste->setSelection(int(m_deps.editor.autoPasteOption()));
    m_scriptEnabled->setValue(mode.scriptEnabled);
    // Switching the script off only hides the editor; the script text stays in the mode and is
    // there again when it is switched back on.
    m_script->setVisible(mode.scriptEnabled);
    // While the user types, the new text is already in the mode when refresh() runs, so the two
    // are equal and the editor is left alone. Setting the text regardless would replace the
    // contents under the user's hands. A script changed from elsewhere differs and is loaded, even
    // while the editor is hidden.
    if (m_script->text() != mode.script)
        m_script->setText(mode.script);
}

} // namespace velm

/*
 * Builds the model rows of a mode's page and keeps them in step with the editor's working copy.
 * The constructor creates the widgets, connects user choices to ModeEditorSession::edit() and ends
 * with refresh(), which runs again on modeChanged. State therefore travels in a circle: widget,
 * editor, signal, refresh(), widget. refresh() silences the pickers and the inline switch while it
 * writes to them, so its own writes are not taken for user choices. Nothing here subscribes to the
 * model library, so catalogueChanged() has to be called from outside when the catalogue changes.
 */
#include "ui/modes/ModeModelsCard.h"

#include "ui/kit/HoverTooltip.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/modelpickers/VelmoModelPicker.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/TierModelLookup.h"
#include "ui/settings/ConfigurationToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

const QString kModelsCardTooltipOwner = QStringLiteral("SettingsWindow");

/// A title, its info button, a stretch and the control; `line` receives the
/// row's layout so a control can be placed before or swapped later.
QWidget* modelsCardRow(const QString& title, const QString& info, QWidget* control, QWidget* parent,
                       QHBoxLayout** line = nullptr)
{
    // The row takes ownership of the control by reparenting it, so callers may pass one created
    // without a parent, as the constructor does with the realtime toggle. The layout ends up as
    // title, info button, stretch, control at positions 0 to 3, and the stretch keeps the control
    // at the far end.
    auto* row = new QWidget(parent);
    row->setMinimumHeight(28);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* label = new QLabel(title, row);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    layout->addWidget(label);
    auto* help = new InfoButton(info, 300, std::nullopt, row);
    help->setAccessibleName(title + QStringLiteral(" help"));
    layout->addWidget(help);
    layout->addStretch(1);
    control->setParent(row);
    // Only the outer widget is named here. A compound control such as ConfigurationToggle needs
    // its inner switch named by the caller.
    control->setAccessibleName(title);
    layout->addWidget(control);
    if (line)
        *line = layout;
    return row;
}

bool listsModel(const QList<Model>& models, const QString& id)
{
    // An empty list gives false. refresh() uses the answer to decide whether a stored id needs a
    // fallback entry.
    return std::any_of(models.begin(), models.end(), [&](const Model& model) { return model.id == id; });
}

} // namespace

// The dependencies hold references to the editor, the lookup, the picker source, the settings and
// the notifications, so those objects must outlive the card. After the move only m_deps may be
// read, not the parameter.
ModeModelsCard::ModeModelsCard(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("ModeModelsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const Mode& mode = m_deps.editor.mode();
    const bool dictation = m_deps.editor.presentation() == ModeEditorSession::Presentation::dictation;
    // The sizes are recorded as a baseline for catalogueChanged(), which rebuilds a picker only
    // when its count differs from the one stored here.
    m_voiceCount = voiceCatalogueSize();
    m_languageCount = languageCatalogueSize();

    m_voice = makeVoicePicker();
    column->addWidget(modelsCardRow(tr("Voice Model"), tr("Responsible for converting speech to text."), m_voice, this,
                                    &m_voiceLine));
    // The presentation is read once, at construction. Later code takes a non-null m_inlineRealtime
    // as the sign of the dictation page, so the pointer must stay null on the other pages.
    if (dictation) {
        // The dictation page keeps realtime beside the voice model, explained on hover.
        m_inlineRealtime = new VelmoToggleSwitch(this);
        m_inlineRealtime->setObjectName(QStringLiteral("InlineRealtimeSwitch"));
        m_inlineRealtime->setSymbol(QStringLiteral("bolt.fill"));
        m_inlineRealtime->setAccessibleName(tr("Realtime"));
        m_inlineRealtime->setChecked(mode.realtimeOutput);
        // Inserting at the picker's own index puts the switch directly before it: the picker sits
        // at 3 after title, info button and stretch, so the switch becomes 3 and the picker moves
        // to 4.
        m_voiceLine->insertWidget(m_voiceLine->indexOf(m_voice), m_inlineRealtime);
        // The card is built inside the lambda, so its text reflects whether realtime is blocked
        // when the tooltip is asked for, not when the page was made.
        new HoverTooltip(m_inlineRealtime, HoverTooltipPlacement::above, kModelsCardTooltipOwner, [this] {
            auto* card = new HoverTooltipCard(tr("Realtime"), inlineRealtimeTooltip());
            card->setFixedWidth(240);
            return card;
        });
        // The comparison drops a toggle that only repeats the stored value, so no needless edit
        // reaches the session.
        connect(m_inlineRealtime, &QAbstractButton::toggled, this, [this](bool on) {
            if (on != m_deps.editor.mode().realtimeOutput)
                m_deps.editor.edit([&](Mode& edited) { edited.realtimeOutput = on; });
        });
    }

    // A mode without a speech engine says so where the engine is chosen.
    m_noEngineNote = new QLabel(tr("No speech engine is chosen: dictation in this mode does not work until you "
                                   "pick a voice model here, or add one in Settings \u2192 Models library."),
                                this);
    m_noEngineNote->setObjectName(QStringLiteral("NoSpeechEngineNote"));
    m_noEngineNote->setWordWrap(true);
    // Plain text keeps Qt from guessing at rich text in a translated string.
    m_noEngineNote->setTextFormat(Qt::PlainText);
    QFont noteFont = m_noEngineNote->font();
    noteFont.setPixelSize(11);
    m_noEngineNote->setFont(noteFont);
    m_noEngineNote->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_noEngineNote);

    // Both realtime controls exist on the dictation page, but refresh() keeps this row hidden
    // there. Creating it regardless lets refresh() and the accessors use m_realtime without a null
    // check.
    m_realtime = new ConfigurationToggle(mode.realtimeOutput);
    m_realtime->toggleSwitch()->setAccessibleName(tr("Realtime"));
    // The toggle row and its caption share one container, so hiding the container also hides the
    // caption, whatever the caption's own visibility is.
    m_realtimeRow = new QWidget(this);
    auto* realtimeColumn = new QVBoxLayout(m_realtimeRow);
    realtimeColumn->setContentsMargins(0, 0, 0, 0);
    realtimeColumn->setSpacing(4);
    realtimeColumn->addWidget(modelsCardRow(tr("Realtime"), realtimeHelpText(), m_realtime, m_realtimeRow));
    m_realtimeCaption =
        new QLabel(tr("Cannot enable realtime while speaker separation is on for this model"), m_realtimeRow);
    QFont caption = m_realtimeCaption->font();
    caption.setPixelSize(11);
    m_realtimeCaption->setFont(caption);
    m_realtimeCaption->setForegroundRole(QPalette::PlaceholderText);
    realtimeColumn->addWidget(m_realtimeCaption);
    column->addWidget(m_realtimeRow);
    connect(m_realtime, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.realtimeOutput = on; }); });

    m_language = makeLanguagePicker();
    m_languageRow = modelsCardRow(tr("Language Model"), tr("Responsible for post-processing converted text."),
                                  m_language, this, &m_languageLine);
    column->addWidget(m_languageRow);

    // Connected after the widgets exist, because refresh() dereferences them without checks. The
    // direct call that follows sets the first visibility and enabled states.
    connect(&m_deps.editor, &ModeEditorSession::modeChanged, this, &ModeModelsCard::refresh);
    refresh();
}

// Creates and wires the picker in one place, so the replacement made by catalogueChanged() reports
// its choices just as the first one did. The id joins the mode's key and a suffix: a key of
// "notes" gives "VelmoModelPicker-notes-voiceModel", distinct from the language picker of the same
// mode.
VelmoModelPicker* ModeModelsCard::makeVoicePicker()
{
    VelmoModelPicker* picker =
        makePicker(QStringLiteral("VelmoModelPicker-") + m_deps.editor.mode().key + QStringLiteral("-voiceModel"),
                   m_deps.editor.mode().voiceModelID);
    picker->setAccessibleName(tr("Voice Model"));
    connect(picker, &VelmoModelPicker::selectionChanged, this, [this](const QString& id) {
        if (id != m_deps.editor.mode().voiceModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.voiceModelID = id; });
    });
    return picker;
}

// The language counterpart of makeVoicePicker(), with its own id suffix and target field. A
// selection equal to the stored id causes no edit.
VelmoModelPicker* ModeModelsCard::makeLanguagePicker()
{
    VelmoModelPicker* picker =
        makePicker(QStringLiteral("VelmoModelPicker-") + m_deps.editor.mode().key + QStringLiteral("-languageModel"),
                   m_deps.editor.mode().languageModelID);
    picker->setAccessibleName(tr("Language Model"));
    connect(picker, &VelmoModelPicker::selectionChanged, this, [this](const QString& id) {
        if (id != m_deps.editor.mode().languageModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.languageModelID = id; });
    });
    return picker;
}

// A missing catalogue function counts as an empty catalogue, so the size stays 0 and the picker is
// not rebuilt.
qsizetype ModeModelsCard::voiceCatalogueSize() const
{
    return m_deps.voiceModels ? m_deps.voiceModels().size() : 0;
}

qsizetype ModeModelsCard::languageCatalogueSize() const
{
    return m_deps.languageModels ? m_deps.languageModels().size() : 0;
}

void ModeModelsCard::catalogueChanged()
{
    // A model added or removed in the library resets the picker, so an open
    // list or a hover never points at an entry that moved.
    const qsizetype voices = voiceCatalogueSize();
    // Sizes are compared, not contents: going from 5 to 6 voices rebuilds the picker, while an
    // unchanged size leaves the widget in place and only refresh() below reads the lists again.
    if (voices != m_voiceCount) {
        m_voiceCount = voices;
        VelmoModelPicker* fresh = makeVoicePicker();
        fresh->setAccessibleName(m_voice->accessibleName());
        // replaceWidget() hands back the layout item of the old widget, which the caller must
        // delete; that does not delete the widget itself, hence the second delete. The accessible
        // name has to be copied before this point, and m_voice reassigned before refresh() uses
        // it.
        delete m_voiceLine->replaceWidget(m_voice, fresh);
        delete m_voice;
        m_voice = fresh;
    }
    const qsizetype languages = languageCatalogueSize();
    if (languages != m_languageCount) {
        m_languageCount = languages;
        VelmoModelPicker* fresh = makeLanguagePicker();
        fresh->setAccessibleName(m_language->accessibleName());
        // The same exchange as for the voice picker: first the returned layout item is freed, then
        // the old widget, and only then does the member point at the new one.
        delete m_languageLine->replaceWidget(m_language, fresh);
        delete m_language;
        m_language = fresh;
    }
    refresh();
}

// True only when the mode separates speakers and the voice model cannot do that together with
// realtime. Without the exclusion function the answer is false, so nothing is blocked. The stored
// realtimeOutput plays no part, and ModeOptionCards applies the opposite test to the speakers
// toggle.
bool ModeModelsCard::realtimeBlocked() const
{
    const Mode& mode = m_deps.editor.mode();
    return mode.diarize && m_deps.realtimeExcludesSpeakers && m_deps.realtimeExcludesSpeakers(mode.voiceModelID);
}

QString ModeModelsCard::inlineRealtimeTooltip() const
{
    return realtimeBlocked() ? tr("Can't be on while speaker separation is on for this model.")
                             : tr("Text appears as you speak, instead of after you stop.");
}

QString ModeModelsCard::realtimeHelpText() const
{
    QStringList names;
    for (const Model& model : m_deps.voiceModels ? m_deps.voiceModels() : QList<Model>{})
        if (model.supportsRealtime)
            names << model.name;
    // QString's ordering compares character codes, so capitals come before small letters: "beta"
    // and "Zeta" are listed as "Zeta, beta".
    std::sort(names.begin(), names.end());
    if (names.isEmpty())
        return tr("If enabled, results appear as you record.");
    return tr("Available with %1.\n\nIf enabled, results appear as you record.").arg(names.join(QStringLiteral(", ")));
}

// Shared set-up for both pickers, so they keep the same dimensions and favourites behaviour. The
// card is the first parent; the row layout takes the picker over afterwards.
VelmoModelPicker* ModeModelsCard::makePicker(const QString& id, const QString& selection)
{
    VelmoModelPicker::Options options;
    options.id = id;
    options.labelWidth = 200;
    options.panelWidth = 260;
    options.panelHeight = 300;
    options.showsFavorites = true;
    options.shadowRadius = 10;
    options.panelVerticalGap = 5;
    return new VelmoModelPicker(
        {m_deps.pickerSource, m_deps.settings, m_deps.notifications, m_deps.panelEnvironment}, options, selection,
        this);
}

// Supplies the entry for a stored voice id that the visible list lacks. An empty id yields
// nothing, since no model is chosen.
std::optional<Model> ModeModelsCard::voiceFallback() const
{
    const QString& id = m_deps.editor.mode().voiceModelID;
    if (id.isEmpty())
        return std::nullopt;
    // A model of another computer keeps its name, marked as not runnable here.
    Model shown = m_deps.lookup.voiceModel(id).value_or(m_deps.lookup.builtInModel(id).value_or(Model{}));
    // Set even when a lookup succeeded, so the entry always matches the stored id and carries the
    // session's title for it. With no match at all, a blank Model still gets both values.
    shown.id = id;
    shown.name = m_deps.editor.voiceModelTitle();
    return shown;
}

std::optional<Model> ModeModelsCard::languageFallback() const
{
    const QString& id = m_deps.editor.mode().languageModelID;
    if (id.isEmpty())
        return std::nullopt;
    Model shown = m_deps.lookup.languageModel(id).value_or(m_deps.lookup.builtInModel(id).value_or(Model{}));
    // Unlike the voice fallback, a model that was found keeps its own name. Only when both lookups
    // fail does the raw id serve as the name: an unknown "abc-1" is shown as "abc-1".
    if (shown.id.isEmpty()) {
        shown.id = id;
        shown.name = id;
    }
    return shown;
}

// Copies the working copy into the widgets and derives what is visible and usable. It does not
// edit the mode, so it can be run repeatedly.
void ModeModelsCard::refresh()
{
    const Mode& mode = m_deps.editor.mode();
    const QList<Model> voices = m_deps.visibleVoiceModels ? m_deps.visibleVoiceModels() : QList<Model>{};
    const QList<Model> languages = m_deps.visibleLanguageModels ? m_deps.visibleLanguageModels() : QList<Model>{};
    {
        // Without the blockers, a selectionChanged raised by the calls below would reach the edit
        // handlers. They are released at the end of this scope.
        const QSignalBlocker quietVoice(m_voice);
        const QSignalBlocker quietLanguage(m_language);
        m_voice->setModels(voices);
        // A listed model needs no fallback, and passing nullopt clears one left from an earlier
        // selection.
        m_voice->setSelectedModelFallback(listsModel(voices, mode.voiceModelID) ? std::nullopt : voiceFallback());
        m_voice->setSelection(mode.voiceModelID);
        m_language->setModels(languages);
        m_language->setSelectedModelFallback(listsModel(languages, mode.languageModelID) ? std::nullopt
                                                                                          : languageFallback());
        m_language->setSelection(mode.languageModelID);
    }
    m_voice->update();
    m_language->update();
    m_noEngineNote->setVisible(mode.voiceModelID.isEmpty());
    // A voice mode's transcript is never rewritten: it has no language model to pick.
    m_languageRow->setVisible(mode.type != ModeType::voice);
    const bool streams = m_deps.lookup.voiceModelSupportsRealtime(mode.voiceModelID);
    const bool blocked = realtimeBlocked();
    const bool dictation = m_inlineRealtime != nullptr;
    // At most one realtime control is visible: a streaming model shows the inline switch on the
    // dictation page and this row elsewhere, and a model that does not stream shows neither.
    m_realtimeRow->setVisible(streams && !dictation);
    if (m_inlineRealtime) {
        const QSignalBlocker quietInline(m_inlineRealtime);
        m_inlineRealtime->setChecked(mode.realtimeOutput);
        // Blocking disables the switch but leaves its checked state and the stored value alone.
        m_inlineRealtime->setEnabled(!blocked);
        m_inlineRealtime->setVisible(streams);
    }
    m_realtime->setValue(mode.realtimeOutput);
    m_realtime->setEnabled(!blocked);
    m_realtimeCaption->setVisible(streams && blocked);
}

} // namespace velm

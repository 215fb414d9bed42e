#include "ui/modes/ModeModelsCard.h"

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

QWidget* modelsCardRow(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setMinimumHeight(28);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    auto* label = new QLabel(title, row);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    line->addWidget(label);
    line->addStretch(1);
    control->setParent(row);
    control->setAccessibleName(title);
    line->addWidget(control);
    return row;
}

bool listsModel(const QList<Model>& models, const QString& id)
{
    return std::any_of(models.begin(), models.end(), [&](const Model& model) { return model.id == id; });
}

} // namespace

ModeModelsCard::ModeModelsCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("ModeModelsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const Mode& mode = m_deps.editor.mode();

    m_voice = makePicker(QStringLiteral("VelmoModelPicker-") + mode.key + QStringLiteral("-voiceModel"),
                         mode.voiceModelID);
    column->addWidget(modelsCardRow(tr("Voice Model"), m_voice, this));
    connect(m_voice, &VelmoModelPicker::selectionChanged, this, [this](const QString& id) {
        if (id != m_deps.editor.mode().voiceModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.voiceModelID = id; });
    });

    m_language = makePicker(QStringLiteral("VelmoModelPicker-") + mode.key + QStringLiteral("-languageModel"),
                            mode.languageModelID);
    m_languageRow = modelsCardRow(tr("Language Model"), m_language, this);
    column->addWidget(m_languageRow);
    connect(m_language, &VelmoModelPicker::selectionChanged, this, [this](const QString& id) {
        if (id != m_deps.editor.mode().languageModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.languageModelID = id; });
    });

    m_realtime = new ConfigurationToggle(mode.realtimeOutput);
    m_realtime->toggleSwitch()->setAccessibleName(tr("Realtime output"));
    m_realtimeRow = modelsCardRow(tr("Realtime output"), m_realtime, this);
    column->addWidget(m_realtimeRow);
    m_realtimeCaption = new QLabel(tr("Cannot enable realtime while speaker separation is on for this model"), this);
    QFont caption = m_realtimeCaption->font();
    caption.setPixelSize(11);
    m_realtimeCaption->setFont(caption);
    m_realtimeCaption->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_realtimeCaption);
    connect(m_realtime, &ConfigurationToggle::toggled, this,
            [this](bool on) { m_deps.editor.edit([&](Mode& edited) { edited.realtimeOutput = on; }); });

    connect(&m_deps.editor, &ModeEditorSession::modeChanged, this, &ModeModelsCard::refresh);
    refresh();
}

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

void ModeModelsCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_repaired || !m_deps.visibleVoiceModels)
        return;
    m_repaired = true;
    m_deps.editor.repairVoiceModel(m_deps.visibleVoiceModels());
}

std::optional<Model> ModeModelsCard::voiceFallback() const
{
    const QString& id = m_deps.editor.mode().voiceModelID;
    if (id.isEmpty())
        return std::nullopt;
    // A model of another computer keeps its name, marked as not runnable here.
    Model shown = m_deps.lookup.voiceModel(id).value_or(m_deps.lookup.builtInModel(id).value_or(Model{}));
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
    if (shown.id.isEmpty()) {
        shown.id = id;
        shown.name = id;
    }
    return shown;
}

void ModeModelsCard::refresh()
{
    const Mode& mode = m_deps.editor.mode();
    const QList<Model> voices = m_deps.visibleVoiceModels ? m_deps.visibleVoiceModels() : QList<Model>{};
    const QList<Model> languages = m_deps.visibleLanguageModels ? m_deps.visibleLanguageModels() : QList<Model>{};
    {
        const QSignalBlocker quietVoice(m_voice);
        const QSignalBlocker quietLanguage(m_language);
        m_voice->setModels(voices);
        m_voice->setSelectedModelFallback(listsModel(voices, mode.voiceModelID) ? std::nullopt : voiceFallback());
        m_voice->setSelection(mode.voiceModelID);
        m_language->setModels(languages);
        m_language->setSelectedModelFallback(listsModel(languages, mode.languageModelID) ? std::nullopt
                                                                                          : languageFallback());
        m_language->setSelection(mode.languageModelID);
    }
    m_voice->update();
    m_language->update();
    // A voice mode's transcript is never rewritten: it has no language model to pick.
    m_languageRow->setVisible(mode.type != ModeType::voice);
    const bool streams = m_deps.lookup.voiceModelSupportsRealtime(mode.voiceModelID);
    const bool blocked =
        mode.diarize && m_deps.realtimeExcludesSpeakers && m_deps.realtimeExcludesSpeakers(mode.voiceModelID);
    m_realtimeRow->setVisible(streams);
    m_realtime->setValue(mode.realtimeOutput);
    m_realtime->setEnabled(!blocked);
    m_realtimeCaption->setVisible(streams && blocked);
}

} // namespace velm

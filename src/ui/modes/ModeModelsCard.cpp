#include "ui/modes/ModeModelsCard.h"

#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/TierModelLookup.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/settings/ConfigurationToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velm {

namespace {

QWidget* modelRow(const QString& title, QWidget* control, QWidget* parent)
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

QString nameIn(const QList<Model>& models, const QString& id)
{
    for (const Model& model : models)
        if (model.id == id)
            return model.name;
    return {};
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

    m_voice = new VelmoPicker(QStringLiteral("VelmoPickerPanel-") + mode.key + QStringLiteral("-voice-model"), {},
                              mode.voiceModelID);
    m_voice->setLabelStyleOn(true);
    m_voice->setLabelWidth(195);
    m_voice->setPanelWidth(260);
    m_voice->setPanelAlignment(Qt::AlignRight);
    m_voice->setSearchable(true);
    ModeEditorSession* editor = &m_deps.editor;
    auto voices = m_deps.visibleVoiceModels;
    m_voice->setLabelText([editor](const QVariant&) { return editor->voiceModelTitle(); });
    auto voiceName = [voices](const QVariant& id) {
        const QString name = voices ? nameIn(voices(), id.toString()) : QString();
        return name.isEmpty() ? id.toString() : name;
    };
    m_voice->rows().searchText = voiceName;
    m_voice->rows().row = textRowPainter(voiceName);
    column->addWidget(modelRow(tr("Voice Model"), m_voice, this));
    connect(m_voice, &VelmoPicker::selectionChanged, this, [this](const QVariant& id) {
        if (id.toString() != m_deps.editor.mode().voiceModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.voiceModelID = id.toString(); });
    });

    m_language = new VelmoPicker(QStringLiteral("VelmoPickerPanel-") + mode.key + QStringLiteral("-language-model"), {},
                                 mode.languageModelID);
    m_language->setLabelStyleOn(true);
    m_language->setLabelWidth(195);
    m_language->setPanelWidth(260);
    m_language->setPanelAlignment(Qt::AlignRight);
    m_language->setSearchable(true);
    auto languages = m_deps.visibleLanguageModels;
    auto languageName = [languages](const QVariant& id) {
        if (id.toString().isEmpty())
            return tr("None");
        const QString name = languages ? nameIn(languages(), id.toString()) : QString();
        return name.isEmpty() ? id.toString() : name;
    };
    m_language->setLabelText([languageName](const QVariant& id) {
        return id.toString().isEmpty() ? tr("Choose a model") : languageName(id);
    });
    m_language->rows().searchText = languageName;
    m_language->rows().row = textRowPainter(languageName);
    column->addWidget(modelRow(tr("Language Model"), m_language, this));
    connect(m_language, &VelmoPicker::selectionChanged, this, [this](const QVariant& id) {
        if (id.toString() != m_deps.editor.mode().languageModelID)
            m_deps.editor.edit([&](Mode& edited) { edited.languageModelID = id.toString(); });
    });

    m_realtime = new ConfigurationToggle(mode.realtimeOutput);
    m_realtime->toggleSwitch()->setAccessibleName(tr("Realtime output"));
    m_realtimeRow = modelRow(tr("Realtime output"), m_realtime, this);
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

void ModeModelsCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_repaired || !m_deps.visibleVoiceModels)
        return;
    m_repaired = true;
    m_deps.editor.repairVoiceModel(m_deps.visibleVoiceModels());
}

void ModeModelsCard::refresh()
{
    const Mode& mode = m_deps.editor.mode();
    QVariantList voiceIDs;
    if (m_deps.visibleVoiceModels)
        for (const Model& model : m_deps.visibleVoiceModels())
            voiceIDs.append(model.id);
    m_voice->setOptions(voiceIDs);
    QVariantList languageIDs;
    if (m_deps.visibleLanguageModels)
        for (const Model& model : m_deps.visibleLanguageModels())
            languageIDs.append(model.id);
    m_language->setOptions(languageIDs);
    {
        const QSignalBlocker quietVoice(m_voice);
        const QSignalBlocker quietLanguage(m_language);
        m_voice->setSelection(mode.voiceModelID);
        m_language->setSelection(mode.languageModelID);
    }
    m_voice->update();
    const bool streams = m_deps.lookup.voiceModelSupportsRealtime(mode.voiceModelID);
    const bool blocked =
        mode.diarize && m_deps.realtimeExcludesSpeakers && m_deps.realtimeExcludesSpeakers(mode.voiceModelID);
    m_realtimeRow->setVisible(streams);
    m_realtime->setValue(mode.realtimeOutput);
    m_realtime->setEnabled(!blocked);
    m_realtimeCaption->setVisible(streams && blocked);
}

} // namespace velm

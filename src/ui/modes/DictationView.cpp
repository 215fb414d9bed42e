#include "ui/modes/DictationView.h"

#include "modes/ModeManager.h"
#include "ui/modes/DictationPageLayout.h"
#include "util/Logger.h"

#include <QVBoxLayout>

namespace velm {

namespace {

QStringList keysOf(const QList<Mode>& modes)
{
    QStringList keys;
    for (const Mode& mode : modes)
        keys.append(mode.key);
    return keys;
}

} // namespace

DictationView::DictationView(ModeSettingsView::Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("DictationView"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_keys = keysOf(m_deps.modes.modes());
    m_simpleKey = DictationPageLayout::simpleModeKey(m_deps.modes.modes());
    rebuildEditor();
    connect(&m_deps.modes, &ModeManager::modesChanged, this, &DictationView::modesChanged);
}

QString DictationView::title() const
{
    return tr("Transcribe");
}

std::optional<Mode> DictationView::editedMode() const
{
    const QList<Mode>& modes = m_deps.modes.modes();
    const QString key = m_simpleKey ? *m_simpleKey : m_deps.modes.activeModeKey();
    for (const Mode& mode : modes)
        if (mode.key == key)
            return mode;
    if (!m_simpleKey && !modes.isEmpty())
        return modes.first();
    return std::nullopt;
}

void DictationView::rebuildEditor()
{
    if (m_editor)
        m_editor->deleteLater();
    const std::optional<Mode> mode = editedMode();
    if (!mode)
        return;
    ModeSettingsView::Options options;
    options.mode = *mode;
    options.presentation = ModeSettingsView::Presentation::dictation;
    m_editor = new ModeSettingsView(m_deps, options, this);
    m_stack->addWidget(m_editor);
}

void DictationView::modesChanged()
{
    const QStringList keys = keysOf(m_deps.modes.modes());
    if (keys == m_keys)
        return; // an edit inside a mode: the editor keeps its working copy
    m_keys = keys;
    const std::optional<QString> previous = m_simpleKey;
    m_simpleKey = DictationPageLayout::simpleModeKey(m_deps.modes.modes());
    if (const auto renamed = DictationPageLayout::renameOnLeavingSimpleLayout(previous, m_deps.modes.modes())) {
        if (!m_deps.modes.saveMode(*renamed))
            logErrorMessage(QStringLiteral("Could not rename mode ") + renamed->key +
                            QStringLiteral(" after its tone"));
        // The editor's working copy would carry the old name back.
        rebuildEditor();
        return;
    }
    const QString shown = m_editor ? m_editor->editor().mode().key : QString();
    const std::optional<Mode> next = editedMode();
    if (!next || next->key != shown)
        rebuildEditor();
}

} // namespace velm

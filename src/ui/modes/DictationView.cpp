/*
 * Fills the page with either one mode's editor or the list of modes, and swaps them as modes come
 * and go. m_simpleKey holds the layout wanted, m_list the one shown, and applyLayout brings the
 * second in line with the first. Without a list factory the page stays with the editor. Swaps set
 * off by the list or the editor are queued, because the signal or callback may come from inside
 * the very widget that is to be removed.
 */
#include "ui/modes/DictationView.h"

#include "modes/ModeManager.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/modes/DictationPageLayout.h"
#include "util/Logger.h"

#include <QApplication>
#include <QVBoxLayout>

namespace velm {

namespace {

// Keeps the list's order, so a reorder counts as a change in modesChanged too.
QStringList keysOf(const QList<Mode>& modes)
{
    QStringList keys;
    for (const Mode& mode : modes)
        keys.append(mode.key);
    return keys;
}

} // namespace

DictationView::DictationView(ModeSettingsView::Dependencies dependencies, QWidget* parent, ModesListFactory makeList)
    : SettingsPage(parent), m_deps(std::move(dependencies)), m_makeList(std::move(makeList))
{
    setObjectName(QStringLiteral("DictationView"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The keys and the layout must be set before rebuild, which reads m_simpleKey to choose what
    // to create.
    m_keys = keysOf(m_deps.modes.modes());
    m_simpleKey = DictationPageLayout::simpleModeKey(m_deps.modes.modes());
    rebuild();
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
    // With several modes and no match for the active key, the first mode is edited. In the simple
    // layout a missing key gives none instead.
    if (!m_simpleKey && !modes.isEmpty())
        return modes.first();
    return std::nullopt;
}

void DictationView::rebuild()
{
    if (m_list) {
        // deleteLater leaves the widget alive until the event loop runs, so it is hidden at once
        // to keep it from showing beside its successor.
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    m_creatingFromEditor = false;
    // Only this branch shows the list; one plain mode, or no factory, leads to the editor.
    if (m_makeList && !m_simpleKey) {
        if (m_editor) {
            m_editor->hide();
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        m_list = m_makeList({}, this);
        m_stack->addWidget(m_list);
        // Queued because applyLayout may remove the list that is still emitting this signal.
        connect(m_list, &ModesListView::editorClosed, this, &DictationView::applyLayout, Qt::QueuedConnection);
        return;
    }
    rebuildEditor();
}

void DictationView::rebuildEditor()
{
    if (m_editor)
        m_editor->deleteLater();
    m_editor = nullptr;
    // With no mode to edit the page stays empty, and m_editor stays null; its users check for
    // that.
    const std::optional<Mode> mode = editedMode();
    if (!mode)
        return;
    ModeSettingsView::Options options;
    options.mode = *mode;
    options.presentation = ModeSettingsView::Presentation::dictation;
    if (m_makeList)
        options.onAddMode = [this] {
            QMetaObject::invokeMethod(this, &DictationView::openCreation, Qt::QueuedConnection);
        };
    m_editor = new ModeSettingsView(m_deps, options, this);
    m_stack->addWidget(m_editor);
}

void DictationView::openCreation()
{
    // A second queued request finds the list already there and stops, so two quick clicks open one
    // creation page.
    if (m_list || !m_makeList)
        return;
    // "Add another mode" had the keyboard: the new mode's page takes it on.
    QWidget* opener = QApplication::focusWidget();
    // Read before the list is made and the editor hidden, as both can move the focus.
    const bool openedHere = opener && isAncestorOf(opener);
    const KitFocusRing* openerRing = openedHere ? KitFocusRing::of(opener) : nullptr;
    const bool byKeys = openerRing && openerRing->isShown();
    ModesListView::Options options;
    options.startsCreatingMode = true;
    options.onBack = [this] { QMetaObject::invokeMethod(this, &DictationView::closeCreation, Qt::QueuedConnection); };
    m_list = m_makeList(std::move(options), this);
    // Holds applyLayout back while the user is creating a mode, even though saving it changes the
    // list of modes.
    m_creatingFromEditor = true;
    m_stack->addWidget(m_list);
    m_list->show();
    // Done before the editor is hidden: hiding the focused widget first would let Qt pass the
    // focus on by itself. The Tab reason is used when the opener showed its focus ring, which
    // carries keyboard use over to the new page.
    if (openedHere)
        m_list->focusEditor(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    if (m_editor)
        m_editor->hide();
}

void DictationView::closeCreation()
{
    if (!m_creatingFromEditor)
        return;
    // Worked out again because a mode may have been added meanwhile. If there is still one plain
    // mode, the hidden editor returns with its working copy; otherwise the page is rebuilt.
    m_simpleKey = DictationPageLayout::simpleModeKey(m_deps.modes.modes());
    if (m_simpleKey && m_editor) {
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
        m_creatingFromEditor = false;
        m_editor->show();
        return;
    }
    rebuild();
}

void DictationView::applyLayout()
{
    // Never while the user is inside the list's editor or its creation.
    if (m_creatingFromEditor || (m_list && m_list->showsSettings()))
        return;
    const bool showsList = m_list != nullptr;
    // Several queued calls can arrive for one change; those that find the right layout in place do
    // nothing.
    if (showsList == (m_makeList && !m_simpleKey))
        return;
    rebuild();
}

void DictationView::modesChanged()
{
    const QStringList keys = keysOf(m_deps.modes.modes());
    if (keys == m_keys)
        return; // an edit inside a mode: the editor keeps its working copy
    // Stored before saveMode below, so if saving signals another change with the same keys, that
    // nested call returns early instead of renaming twice.
    m_keys = keys;
    const std::optional<QString> previous = m_simpleKey;
    m_simpleKey = DictationPageLayout::simpleModeKey(m_deps.modes.modes());
    if (const auto renamed = DictationPageLayout::renameOnLeavingSimpleLayout(previous, m_deps.modes.modes())) {
        if (!m_deps.modes.saveMode(*renamed))
            logErrorMessage(QStringLiteral("Could not rename mode ") + renamed->key +
                            QStringLiteral(" after its tone"));
        // The editor's working copy would carry the old name back.
        if (m_makeList)
            QMetaObject::invokeMethod(this, &DictationView::applyLayout, Qt::QueuedConnection);
        else
            rebuildEditor();
        return;
    }
    if (m_makeList && (m_list || !m_simpleKey)) {
        // Later: the change may come from inside a view this would replace.
        QMetaObject::invokeMethod(this, &DictationView::applyLayout, Qt::QueuedConnection);
        return;
    }
    // The editor is replaced only when another mode is to be edited. When a change elsewhere in
    // the list leaves the same mode on show, its working copy survives.
    const QString shown = m_editor ? m_editor->editor().mode().key : QString();
    const std::optional<Mode> next = editedMode();
    if (!next || next->key != shown)
        rebuildEditor();
}

} // namespace velm

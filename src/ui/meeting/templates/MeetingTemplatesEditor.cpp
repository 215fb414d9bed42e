/*
 * Runs the list of templates and the detail pane from two keys, the selected one and the previewed
 * one, and looks the templates themselves up in the store or the suggestion service when they are
 * needed. List clicks and the button under the list end in a key setter or a store call; the
 * setters redraw before they emit, and change signals of the store and the service lead to redraw
 * as well. Field edits pass through saveSelected, which changes a fresh copy of the stored
 * template and saves it. The first show event after a hiding runs handleAppear, which mends the
 * selection.
 */
#include "ui/meeting/templates/MeetingTemplatesEditor.h"

#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "ui/dialogs/WarningState.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplateList.h"
#include "util/CriticalAlert.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velm {

// `options` is moved from before the selection is set, so the key is read from m_options. That
// relies on m_options being declared before m_selectedKey. m_deps holds references: the store, the
// suggestion service and the warning state must outlive the editor.
MeetingTemplatesEditor::MeetingTemplatesEditor(Dependencies deps, Options options, QWidget* parent)
    : WidgetBase(parent), m_deps(deps), m_options(std::move(options)), m_selectedKey(m_options.selectedKey)
{
    setObjectName(QStringLiteral("MeetingTemplatesEditor"));
    m_columns = new QHBoxLayout(this);
    m_columns->setContentsMargins(0, 0, 0, 0);

    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("MeetingTemplatesListColumn"));
    m_left->setCursor(Qt::ArrowCursor);
    auto* leftStack = new QVBoxLayout(m_left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(8);
    m_list = new MeetingTemplateList(m_left);
    leftStack->addWidget(m_list, 1);
    m_new = new MeetingTemplateActionButton(MeetingTemplateActionButton::Look::outline, QStringLiteral("plus"),
                                            tr("New template"), m_left);
    m_new->setObjectName(QStringLiteral("MeetingNewTemplateButton"));
    m_new->setFixedPlateHeight(28);
    m_new->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_new->setToolTip(tr("Create an empty template"));
    leftStack->addWidget(m_new);
    m_columns->addWidget(m_left, 0);

    auto* right = new QScrollArea(this);
    right->setObjectName(QStringLiteral("MeetingTemplateDetailScroll"));
    // The pane scrolls to the field that has the focus; the scroll area itself is no stop.
    right->setFocusPolicy(Qt::NoFocus);
    right->setFrameShape(QFrame::NoFrame);
    right->setWidgetResizable(true);
    right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->viewport()->setAutoFillBackground(false);
    m_detail = new MeetingTemplateDetailPane(*this, right);
    m_detail->setAutoFillBackground(false);
    right->setWidget(m_detail);
    // The viewport is watched, not the scroll area, because its height is what the pane can really
    // show; eventFilter passes it on.
    right->viewport()->installEventFilter(this);
    m_detailViewport = right->viewport();
    m_columns->addWidget(right, 1);

    connect(m_list, &MeetingTemplateList::templateClicked, this, &MeetingTemplatesEditor::selectTemplate);
    connect(m_list, &MeetingTemplateList::suggestionClicked, this, &MeetingTemplatesEditor::previewSuggestion);
    connect(m_list, &MeetingTemplateList::starClicked, this, &MeetingTemplatesEditor::toggleStar);
    connect(m_new, &QAbstractButton::clicked, this, &MeetingTemplatesEditor::createTemplate);
    // Store and service live outside the editor; with `this` as the receiver, Qt drops both
    // connections when the editor is destroyed.
    connect(&m_deps.templates, &MeetingTemplateManager::templatesChanged, this, &MeetingTemplatesEditor::redraw);
    connect(&m_deps.suggestions, &MeetingTemplateSuggestionService::suggestionsChanged, this,
            &MeetingTemplatesEditor::redraw);

    // Called directly because setCompact returns early when the value is unchanged, and
    // m_options.compact already holds the starting one. Both calls need the widgets created above.
    applyLayout();
    redraw();
}

MeetingTemplatesEditor::~MeetingTemplatesEditor() = default;

// Takes the key unchecked: one the store does not know is kept until handleAppear replaces it. The
// early return keeps listeners that write the same key back from looping, and the redraw comes
// first so that they find the list and the pane up to date.
void MeetingTemplatesEditor::setSelectedKey(const QString& key)
{
    if (key == m_selectedKey)
        return;
    m_selectedKey = key;
    redraw();
    emit selectedKeyChanged(key);
}

// nullopt ends the preview, which is not the same as a preview with an empty key. The selection is
// left alone, so the selected template is there again once the preview ends.
void MeetingTemplatesEditor::setPreviewedKey(std::optional<QString> key)
{
    if (key == m_previewedKey)
        return;
    m_previewedKey = std::move(key);
    redraw();
    emit previewChanged();
}

void MeetingTemplatesEditor::setCompact(bool compact)
{
    if (compact == m_options.compact)
        return;
    m_options.compact = compact;
    applyLayout();
}

// Compact gives a list column of 112, a gap of 6 + 8 = 14 and a button with its symbol only;
// otherwise the column is 144, the gap 10 + 14 = 24 and the button has its label.
void MeetingTemplatesEditor::applyLayout()
{
    const bool compact = m_options.compact;
    m_left->setFixedWidth(compact ? kCompactListWidth : kListWidth);
    // The list keeps 6 (10) points on its right, the detail 8 (14) on its left.
    m_columns->setSpacing(compact ? 6 + 8 : 10 + 14);
    m_new->setSymbolOnly(compact);
    m_new->setCentred(compact);
}

// An empty key stands for no selection and is answered without asking the store. The result is a
// copy: changing it changes nothing stored until it is saved.
std::optional<MeetingTemplate> MeetingTemplatesEditor::selectedTemplate() const
{
    if (m_selectedKey.isEmpty())
        return std::nullopt;
    return m_deps.templates.templateForKey(m_selectedKey);
}

// The previewed key may outlast its suggestion: when the service no longer lists it, this gives
// nullopt while previewedSuggestionKey still has a value. Callers must test the result, not the
// key.
std::optional<MeetingTemplate> MeetingTemplatesEditor::previewedSuggestion() const
{
    if (!m_previewedKey)
        return std::nullopt;
    for (const MeetingTemplate& suggestion : m_deps.suggestions.suggestions())
        if (suggestion.key == *m_previewedKey)
            return suggestion;
    return std::nullopt;
}

QList<MeetingTemplate> MeetingTemplatesEditor::availableSuggestions() const
{
    // A suggestion without a name has nothing to show in its row, and one
    // without a prompt would be adopted as a template that writes nothing.
    QList<MeetingTemplate> usable;
    for (const MeetingTemplate& suggestion : m_deps.suggestions.suggestions())
        if (!suggestion.name.trimmed().isEmpty() && !suggestion.prompt.trimmed().isEmpty())
            usable << suggestion;
    // Keys come from the custom templates only, names from all stored ones, so a suggestion named
    // like a built-in template is held back too.
    QSet<QString> customKeys;
    for (const MeetingTemplate& custom : m_deps.templates.customTemplates())
        customKeys.insert(custom.key);
    QStringList names;
    for (const MeetingTemplate& stored : m_deps.templates.templates())
        names << stored.name;
    return MeetingTemplateSuggestionService::visibleSuggestions(usable, customKeys, names);
}

// Only observes the resize. The base filter returns false, so the viewport still gets the event
// and lays itself out.
bool MeetingTemplatesEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_detailViewport && event->type() == QEvent::Resize)
        m_detail->setVisibleHeight(m_detailViewport->height());
    return QWidget::eventFilter(watched, event);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and do not count as a new showing.
void MeetingTemplatesEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_appeared)
        return;
    // Set before handleAppear, so that a show event arriving while it runs cannot enter it again
    // and, with createOnAppear, create a second template.
    m_appeared = true;
    handleAppear();
}

// Only a hiding by the program ends the showing. Minimising the window sends a spontaneous event,
// which leaves the flag set.
void MeetingTemplatesEditor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_appeared = false;
}

// The selection is mended before a template is created: if that save fails, a valid selection is
// already in place, and if it succeeds, createTemplate moves the selection to the new template.
void MeetingTemplatesEditor::handleAppear()
{
    if (!m_deps.templates.templateForKey(m_selectedKey)) {
        const QList<MeetingTemplate>& all = m_deps.templates.templates();
        // With an empty store the key becomes empty, which selectedTemplate reads as no selection.
        setSelectedKey(all.isEmpty() ? QString() : all.first().key);
    }
    if (m_options.createOnAppear)
        createTemplate();
    m_deps.suggestions.refreshIfStale();
}

// Saves first and selects afterwards, so a failed save leaves both selection and preview as they
// were. The name is stored untranslated, since nameBinding passes it through localizedName for
// display. No prompt is set here.
void MeetingTemplatesEditor::createTemplate()
{
    MeetingTemplate created;
    created.key = m_deps.templates.uniqueKey(QStringLiteral("New template"));
    created.name = QStringLiteral("New template");
    created.iconName = QStringLiteral("doc.text");
    created.version = 1;
    created.isStarred = true;
    created.hasPromptOverride = false;
    if (!m_deps.templates.save(created)) {
        tellTemplateNotSaved(QStringLiteral("Could not create the template"));
        return;
    }
    setPreviewedKey(std::nullopt);
    setSelectedKey(created.key);
}

void MeetingTemplatesEditor::tellTemplateNotSaved(const QString& message)
{
    showCriticalAlert(message, QStringLiteral("The template file could not be written. Check that the disk is not "
                                              "full and that the Velmorandine data folder can be written to."));
}

// Each setter acts only on a real change. A click on the template already selected while a
// suggestion is previewed therefore just ends the preview, without selectedKeyChanged.
void MeetingTemplatesEditor::selectTemplate(const QString& key)
{
    setPreviewedKey(std::nullopt);
    setSelectedKey(key);
}

void MeetingTemplatesEditor::previewSuggestion(const QString& key)
{
    setPreviewedKey(key);
}

// Does not redraw by itself: the list moves the template between its sections when the store emits
// templatesChanged.
void MeetingTemplatesEditor::toggleStar(const QString& key)
{
    m_deps.templates.toggleStar(key);
}

// `change` edits a copy read from the store at this moment, so fields it does not touch keep their
// stored values. When it returns false, nothing is saved or redrawn; without a selection it is not
// called at all.
void MeetingTemplatesEditor::saveSelected(const std::function<bool(MeetingTemplate&)>& change)
{
    std::optional<MeetingTemplate> edited = selectedTemplate();
    if (!edited || !change(*edited))
        return;
    if (!m_deps.templates.save(*edited))
        tellTemplateNotSaved(QStringLiteral("Could not save the template"));
    // A refused or failed write publishes nothing: show the stored values again.
    redraw();
}

QString MeetingTemplatesEditor::iconBinding() const
{
    const std::optional<MeetingTemplate> selected = selectedTemplate();
    return selected ? selected->iconName : QString();
}

// Unlike the name and the prompt, the icon is not compared with the stored one: every call saves,
// and an empty name is accepted.
void MeetingTemplatesEditor::writeIcon(const QString& iconName)
{
    saveSelected([&](MeetingTemplate& edited) {
        edited.iconName = iconName;
        return true;
    });
}

QString MeetingTemplatesEditor::nameBinding() const
{
    const std::optional<MeetingTemplate> selected = selectedTemplate();
    return selected ? MeetingTemplate::localizedName(selected->name, selected->key) : QString();
}

// Compares with the localized name because that is what nameBinding put in the field. Comparing
// with the stored name would let an untouched field overwrite it with its translation. Trimming
// only decides whether the name is blank; it is stored as typed.
void MeetingTemplatesEditor::writeName(const QString& name)
{
    saveSelected([&](MeetingTemplate& edited) {
        // A blank name keeps the stored one; nothing is written for it, so a
        // file from elsewhere stays as it was.
        if (name == MeetingTemplate::localizedName(edited.name, edited.key) || name.trimmed().isEmpty())
            return false;
        edited.name = name;
        return true;
    });
}

QString MeetingTemplatesEditor::promptBinding() const
{
    const std::optional<MeetingTemplate> selected = selectedTemplate();
    return selected ? selected->prompt : QString();
}

// A blank prompt is saved like any other; applySelected is where it is held back.
void MeetingTemplatesEditor::writePrompt(const QString& prompt)
{
    saveSelected([&](MeetingTemplate& edited) {
        if (prompt == edited.prompt)
            return false;
        edited.prompt = prompt;
        // Only a built-in template needs the mark that its file holds a prompt.
        edited.hasPromptOverride = MeetingTemplate::builtInKeys().contains(edited.key);
        return true;
    });
}

// Compares the whole template with the shipped ones through its equality operator. Meant for
// built-in templates: a custom one normally has no equal there and gives true.
bool MeetingTemplatesEditor::differsFromShipped(const MeetingTemplate& meetingTemplate)
{
    return !MeetingTemplate::builtIns().contains(meetingTemplate);
}

bool MeetingTemplatesEditor::hasBlankPrompt(const MeetingTemplate& meetingTemplate)
{
    return meetingTemplate.prompt.trimmed().isEmpty();
}

// Redraws whether or not the store signals a change, so the pane shows the values now stored.
// Selection and preview stay.
void MeetingTemplatesEditor::resetToDefault(const QString& key)
{
    m_deps.templates.resetBuiltIn(key);
    redraw();
}

// Only asks; the deletion happens in deleteConfirmed once the user agrees. The question shows the
// localized name, the one the user sees in the name field.
void MeetingTemplatesEditor::confirmDelete(const MeetingTemplate& meetingTemplate)
{
    const QString shown = MeetingTemplate::localizedName(meetingTemplate.name, meetingTemplate.key);
    const WarningConfig config = WarningConfig::make(
        tr("Delete \"%1\"?").arg(shown), tr("Meetings already summarized with it keep their summaries."),
        IconSpec::sfSymbol(QStringLiteral("trash.fill"), WarningColor::fixed(QColor(Qt::red))), tr("Delete template"),
        PrimaryButtonRole::destructive, "Cancel", ButtonLayout::vertical, ContentAlignment::leading);
    // The answer comes later, when the editor may be gone, hence the guarded pointer. The template
    // is captured by value because the caller's reference need not last that long.
    QPointer<MeetingTemplatesEditor> self(this);
    m_deps.warnings.present(config, false,
                            [self, meetingTemplate] {
                                if (self)
                                    self->deleteConfirmed(meetingTemplate);
                            },
                            {});
}

void MeetingTemplatesEditor::deleteConfirmed(const MeetingTemplate& meetingTemplate)
{
    m_deps.templates.deleteTemplate(meetingTemplate.key);
    // A file that could not be removed keeps its template listed; the
    // selection stays with it so the user sees that it is still there.
    if (m_deps.templates.templateForKey(meetingTemplate.key) && m_selectedKey == meetingTemplate.key) {
        redraw();
        return;
    }
    // Read after the deletion, so the next key comes from what remains. With a, b and c stored and
    // b deleted, a is selected; after the last template the key is empty.
    const QList<MeetingTemplate>& left = m_deps.templates.templates();
    setSelectedKey(left.isEmpty() ? QString() : left.first().key);
}

// The selection uses the key of the template that addTemplate returns, as that is the one the
// store knows it by, rather than the suggestion's own.
void MeetingTemplatesEditor::adoptPreviewedSuggestion(const MeetingTemplate& suggestion)
{
    const MeetingTemplate stored = m_deps.templates.addTemplate(suggestion);
    setPreviewedKey(std::nullopt);
    setSelectedKey(stored.key);
}

// Does nothing without a selection, with a blank prompt or without an apply action. The check is
// made here again, so callers need not rely on a button being disabled.
void MeetingTemplatesEditor::applySelected()
{
    const std::optional<MeetingTemplate> selected = selectedTemplate();
    if (!selected || hasBlankPrompt(*selected) || !m_options.onApply)
        return;
    m_options.onApply(*selected);
}

// Rebuilds all sections from the store at each call and keeps no list of its own. It emits
// nothing, so the setters and the change signals can call it freely.
void MeetingTemplatesEditor::redraw()
{
    MeetingTemplateList::Sections sections;
    for (const MeetingTemplate& stored : m_deps.templates.templates()) {
        // The built-in test comes first: a starred built-in template stays in the built-in section
        // and is not listed twice.
        if (MeetingTemplate::builtInKeys().contains(stored.key))
            sections.builtIns << stored;
        else if (stored.isStarred)
            sections.starred << stored;
        else
            sections.unstarred << stored;
    }
    sections.suggestions = availableSuggestions();
    m_list->setSelection(m_selectedKey, m_previewedKey);
    m_list->setSections(sections);
    m_detail->refresh();
}

} // namespace velm

// The summary templates editor in the gallery, on a temporary template folder.
#include "MeetingTemplatesGallery.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/SymbolIconChoices.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplateList.h"
#include "ui/meeting/templates/MeetingTemplateRow.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QApplication>
#include <QTest>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace velm::gallery {

namespace {

// This JSON is written to the stage's cache file, where the suggestion service is pointed. The key
// "interview" is the one the suggestion preview asks for, so the two must change together. The
// second entry leaves out the description.
const QByteArray kSuggestions = R"({"templates":[
  {"key":"interview","name":"Interview","iconName":"eyeglasses","description":"Questions asked, answers given and the impression left.","prompt":"Write up the interview.\n\n## Questions\nEach question asked, in order, with a one-line summary of the answer.\n\n## Strengths\n## Concerns\n## Next steps"},
  {"key":"brainstorm","name":"Brainstorm","iconName":"bolt.fill","prompt":"List every idea raised, grouped by theme."}]})";

// Holds the services the editor is built on, over a temporary folder. The declaration order
// matters: api, vault and account are built from members declared above them, and members are
// destroyed in reverse, so store and suggestions go first and dir goes last. These two are
// pointers because they are made in the constructor body, after the files exist.
struct TemplatesStage {
    TemplatesStage()
    {
        // QFile creates a missing file but not a missing folder, so without this step the writes
        // below would leave no templates at all.
        QDir().mkpath(folder());
        // Most of the pictures select this template. Its prompt has two paragraphs, and its icon
        // differs from the one hovered in the icon grid picture.
        write(QStringLiteral("retro"),
              QJsonObject{{"key", "retro"},
                          {"name", "Sprint retro"},
                          {"iconName", "sailboat.fill"},
                          {"prompt", "What went well, what did not, and what we change next sprint.\n\nKeep each point "
                                     "to one line and name an owner for every change."},
                          {"isStarred", true}});
        write(QStringLiteral("one-on-one"), QJsonObject{{"key", "one-on-one"},
                                                        {"name", "1:1 notes"},
                                                        {"iconName", "text.bubble.fill"},
                                                        {"prompt", "Topics, feedback and follow-ups."},
                                                        {"isStarred", true}});
        // The one template of the three that is not starred. The empty state picture deletes it,
        // which still leaves the other two in the store.
        write(QStringLiteral("standup"), QJsonObject{{"key", "standup"},
                                                     {"name", "Standup"},
                                                     {"iconName", "megaphone.fill"},
                                                     {"prompt", "Yesterday, today, blockers."},
                                                     {"isStarred", false}});
        {
            // The inner scope closes the file, and so flushes it, before the service below is
            // given the same path. Without the scope the bytes could still sit in the QFile's
            // buffer when the cache is read.
            QFile cache(dir.filePath(QStringLiteral("meeting-template-suggestions.json")));
            if (cache.open(QIODevice::WriteOnly))
                cache.write(kSuggestions);
        }
        // Built once the three template files are on disk, so that a read of the folder at
        // construction finds them.
        store = std::make_unique<MeetingTemplateManager>(folder());
        // The path callback captures `this`, so the stage has to stay at its address for as long
        // as the service lives.
        suggestions = std::make_unique<MeetingTemplateSuggestionService>(
            api, account, vault, [this] { return dir.filePath(QStringLiteral("meeting-template-suggestions.json")); });
    }
    // A subfolder keeps the templates apart from the suggestion cache, which lies directly in the
    // temporary directory: templates/retro.json beside meeting-template-suggestions.json.
    QString folder() const { return dir.filePath(QStringLiteral("templates")); }
    // The key gives the file name, so "retro" becomes retro.json. The object repeats the key in
    // its own "key" field, and the caller has to keep the two equal.
    void write(const QString& key, const QJsonObject& object) const
    {
        QFile file(QDir(folder()).filePath(key + QStringLiteral(".json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(object).toJson());
    }

    // Removes the folder and its files when destroyed. As the first member it is destroyed last,
    // after the store and the service that use its paths.
    QTemporaryDir dir;
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("gallery"), QStringLiteral("1.0"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("gallery")};
    std::unique_ptr<MeetingTemplateManager> store;
    std::unique_ptr<MeetingTemplateSuggestionService> suggestions;
};

/// Runs the event loop until `done` holds, for at most two seconds.
template <typename Condition> void settleTemplates(Condition done)
{
    // The condition is tested before the first pass, so one that already holds costs no time. The
    // 20 ms is an upper bound for a pass, as processEvents returns early on an empty queue; the
    // deadline ends the loop, not a count of passes. After a timeout the caller simply goes on.
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Builds a new stage, page and editor for each picture, so a template saved or deleted for one
// state can't show up in the next. The `arrange` callback runs on the page once it is shown and
// brings the editor into the state to be drawn.
template <typename Arrange>
void shootTemplatesEditor(const Shooter& shoot, ColorScheme scheme, const QString& state, bool compact, Arrange arrange)
{
    // Stage and warnings are declared before the page because locals are destroyed in reverse: the
    // page takes its children, the editor and the overlay, down while the objects they were given
    // still exist.
    TemplatesStage stage;
    WarningState warnings(nullptr);
    QWidget page;
    page.setPalette(paletteFor(scheme));
    page.setAutoFillBackground(true);
    // With the 16 pixel margin on each side the editor gets 648 by 488, or 468 by 488 when
    // compact. The narrow layout is asked for through the option as well, not by the width alone.
    page.resize(compact ? 500 : 680, 520);
    MeetingTemplatesEditor::Options options;
    options.compact = compact;
    options.onApply = [](const MeetingTemplate&) {};
    auto* editor = new MeetingTemplatesEditor({*stage.store, *stage.suggestions, warnings}, options, &page);
    editor->setGeometry(page.rect().adjusted(16, 16, -16, -16));
    // Created after the editor, so it stacks above it, and before page.show(), which also shows
    // the children already there.
    auto* overlay = new WarningModalOverlay(&page, warnings);
    page.show();
    // Lets the show and layout events run, so that `arrange` can rely on the geometry and focus
    // handling of a visible page.
    QApplication::processEvents();
    arrange(stage, *editor, page);
    QApplication::processEvents();
    // Without a warning the condition holds at once and nothing waits. With one, the picture waits
    // until the overlay is fully shown; otherwise it would catch the card partway in.
    settleTemplates([&] { return !warnings.config() || overlay->shownAmount() >= 1; });
    shoot(QStringLiteral("meeting-templates-editor"), state, page);
}

} // namespace

void shootMeetingTemplates(const Shooter& shoot, ColorScheme scheme)
{
    shootTemplatesEditor(shoot, scheme, QStringLiteral("built-in-changed"), false,
                         [](TemplatesStage& stage, MeetingTemplatesEditor&, QWidget&) {
                             // No file was written for "default": the store has to supply it
                             // itself, as the result is dereferenced unchecked. The change is made
                             // on a copy and reaches the store only through save(). Nothing is
                             // selected here, so the picture shows the template the editor opens
                             // with.
                             MeetingTemplate changed = *stage.store->templateForKey(QStringLiteral("default"));
                             changed.prompt += QStringLiteral("\n\nEnd with a list of decisions.");
                             // Set by hand because the prompt is changed directly on the copy, not
                             // through the editor.
                             changed.hasPromptOverride = true;
                             stage.store->save(changed);
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("custom-selected"), false,
                         [](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget&) {
                             editor.selectTemplate(QStringLiteral("retro"));
                         });
    // The keyboard's focus ring on the list's row and the buttons, as Tab leaves it.
    const auto focusByTab = [](QWidget& page, QWidget* control) {
        // Asks the window system for activation and also sets Qt's own active window, then waits
        // up to a second. The result of the wait is ignored, so a window that never becomes active
        // doesn't stop the gallery.
        page.activateWindow();
        QApplication::setActiveWindow(&page);
        (void)QTest::qWaitForWindowActive(&page, 1000);
        // The window's first stop may hold the focus from its activation.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // A widget that already has the focus gets no new focus event from setFocus, and the Tab
        // reason would be lost; that is why the focus is cleared first.
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    };
    shootTemplatesEditor(shoot, scheme, QStringLiteral("row-focused"), false,
                         [focusByTab](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
                             // Selects one row and focuses another, so the selection and the focus
                             // ring can be told apart in the picture.
                             editor.selectTemplate(QStringLiteral("retro"));
                             for (MeetingTemplateRow* row : editor.list()->rows())
                                 if (row->key() == QLatin1String("default"))
                                     focusByTab(page, row);
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("list-focused"), false,
                         [focusByTab](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             // The list itself takes the focus here, not one of its rows as in the
                             // state before.
                             focusByTab(page, editor.list());
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("new-template-focused"), false,
                         [focusByTab](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             focusByTab(page, editor.newTemplateButton());
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("delete-focused"), false,
                         [focusByTab](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             focusByTab(page, editor.detail()->deleteButton());
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("apply-focused"), false,
                         [focusByTab](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             focusByTab(page, editor.detail()->applyButton());
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("suggestion-preview"), false,
                         [](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget&) {
                             // Previews by the suggestion's key; no template is selected or saved
                             // for it.
                             editor.previewSuggestion(QStringLiteral("interview"));
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("compact"), true,
                         [](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget&) {
                             editor.selectTemplate(QStringLiteral("retro"));
                         });
    shootTemplatesEditor(
        shoot, scheme, QStringLiteral("icon-grid-open"), false,
        [](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget& page) {
            editor.selectTemplate(QStringLiteral("retro"));
            // The grid opens in a panel window of its own; the gallery
            // draws the same grid where that panel stands.
            VelmoGridPicker* picker = editor.detail()->iconPicker();
            // These sizes are set here and not read from the picker, so a change to the picker's
            // own layout doesn't reach this picture.
            VelmoGridPicker::Layout layout;
            layout.panelWidth = 196;
            layout.panelHeight = 76;
            layout.cellSize = 24;
            layout.itemSpacing = 0;
            QVariantList icons;
            for (const QString& icon : SymbolIconChoices::all())
                icons.append(icon);
            auto* grid = new GridPickerPanelView(
                icons, picker->selection(), layout,
                [](QPainter& painter, const QRectF& cell, const QVariant& option, const QColor& color) {
                    // Six pixels off each side of a 24 pixel cell leave a 12 by 12 icon.
                    SymbolIcons::paint(painter, cell.adjusted(6, 6, -6, -6), option.toString(), color);
                },
                nullptr, &page);
            grid->resize(grid->sizeHint());
            // Five pixels below the picker's lower left corner, in the page's coordinates, since
            // the grid is a child of the page.
            const QPoint below = picker->mapTo(&page, QPoint(0, picker->height() + 5));
            // The plate doesn't have to start at the widget's corner, so the widget is moved back
            // by the plate's offset. With a plate at (10, 10) the widget would go 10 pixels up and
            // left, and the plate's corner would land exactly on `below`.
            grid->move(below - (grid->rect().topLeft() + grid->plateRect().topLeft().toPoint()));
            // The icon of "retro" is sailboat.fill, so the hover falls on a different option from
            // the template's own icon.
            grid->setHoveredOption(QStringLiteral("bolt.fill"));
            // A child added to a page that is already visible stays hidden until it is shown
            // itself.
            grid->show();
            grid->raise();
        });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("delete-confirmation"), false,
                         [](TemplatesStage& stage, MeetingTemplatesEditor& editor, QWidget&) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             // Only asks the question. Nothing answers it, so "retro" stays in the
                             // store while the card is drawn.
                             editor.confirmDelete(*stage.store->templateForKey(QStringLiteral("retro")));
                         });
    // Asked by keys: the card opens with the ring on Cancel.
    shootTemplatesEditor(shoot, scheme, QStringLiteral("delete-confirmation-by-keys"), false,
                         [focusByTab](TemplatesStage& stage, MeetingTemplatesEditor& editor, QWidget& page) {
                             editor.selectTemplate(QStringLiteral("retro"));
                             // The focus has to be on the button before the question is asked;
                             // this step is the only difference from the picture before.
                             focusByTab(page, editor.detail()->deleteButton());
                             editor.confirmDelete(*stage.store->templateForKey(QStringLiteral("retro")));
                         });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("blank-prompt"), false,
                         [](TemplatesStage&, MeetingTemplatesEditor& editor, QWidget&) { editor.createTemplate(); });
    shootTemplatesEditor(shoot, scheme, QStringLiteral("empty-state"), false,
                         [](TemplatesStage& stage, MeetingTemplatesEditor& editor, QWidget&) {
                             editor.selectTemplate(QStringLiteral("standup"));
                             // Deletes through the store, not through confirmDelete, so no
                             // question covers the page. The editor loses the template it has
                             // selected while others remain.
                             stage.store->deleteTemplate(QStringLiteral("standup"));
                         });
}

} // namespace velm::gallery

/*
 * Builds the vocabulary page, the CSV import sheet, the replacement editor and the notice cards,
 * brings them into chosen states with Qt events or direct calls, and hands each to the shoot
 * callback under a component and a state name. A stage supplies settings, toasts and warnings on a
 * temporary folder and must outlive the widgets made from it. The page shots after the empty one
 * share a single page, so each state starts from what the steps before it left behind. Short
 * event-loop waits let pending work finish before a shot.
 */
#include "VocabularyGallery.h"

#include "modes/Mode.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/settings/SettingsSidebar.h"
#include "ui/settings/SettingsView.h"
#include "ui/text/PlainInputField.h"
#include "ui/text/ResizingTextView.h"
#include "ui/vocabulary/ImportCSVSheetContent.h"
#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/ReplacementEditView.h"
#include "ui/vocabulary/VocabularyRow.h"
#include "ui/vocabulary/VocabularyView.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace velm::gallery {

namespace {

/// Settings, toasts and warnings on a temporary folder.
struct VocabularyStage {
    // Members are initialised in the order they are declared, not the order written here: the
    // temporary folder and the defaults must exist before the folders, the bus and the folders
    // before the settings, and the toast store before its manager. Keep that order when adding a
    // member.
    VocabularyStage()
        : defaults(std::make_unique<InMemoryDefaultsBackend>()),
          folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")}),
          settings({bus, folders}), warnings(nullptr), toastStore(defaults),
          toastManager({defaults, bus, toastStore, [] { return QList<Mode>{}; }, {}})
    {
    }

    std::unique_ptr<VocabularyView> page()
    {
        // The page is handed the stage's own members, the toast objects as plain pointers, so
        // callers declare the stage first and the page is destroyed before it.
        auto view = std::make_unique<VocabularyView>(
            VocabularyView::Dependencies{settings, bus, warnings, &toastStore, &toastManager});
        // The page's width in the settings window at its default size.
        view->resize(SettingsView::kMinimumWidth - SettingsSidebar::kExpandedWidth, 520);
        view->show();
        QTest::qWait(80);
        return view;
    }

    QTemporaryDir temp;
    UserDefaults defaults;
    NotificationCenter bus;
    AppFolders folders;
    SettingsManager settings;
    WarningState warnings;
    OnboardingToastStore toastStore;
    OnboardingToastManager toastManager;
};

// Puts the widget into its hovered look without moving a real pointer. The event reaches code that
// handles entering, and the attribute answers code that asks underMouse() while painting.
void hoverVocabulary(QWidget* widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
    widget->setAttribute(Qt::WA_UnderMouse, true);
    widget->update();
}

void shootVocabularyPage(const VocabularyShootFunction& shoot)
{
    {
        VocabularyStage stage;
        stage.settings.saveSettings({}, {}, {}, {});
        auto page = stage.page();
        shoot("vocabulary-page", "empty", *page);
    }
    VocabularyStage stage;
    stage.settings.saveSettings(
        {"Acme", "Zed", "Kubernetes"},
        {Replacement{"R1", "acme inc", "ACME Inc."}, Replacement{"R2", "sig", "Best regards,\nVelmo"}}, {}, {});
    auto page = stage.page();
    shoot("vocabulary-page", "list", *page);
    // setFocus() brings a focus event only when the window is active, which nothing has ensured
    // yet, so the field's focused state is also set directly.
    page->addField()->setFocus();
    page->addField()->setFocused(true);
    QTest::keyClicks(page->addField(), "ac");
    QTest::qWait(30);
    shoot("vocabulary-page", "filtered", *page);
    page->addField()->clear();
    // No stored word or replacement contains "btw", so the typed text is a new entry rather than a
    // filter hit as "ac" was.
    QTest::keyClicks(page->addField(), "btw");
    QTest::qWait(30);
    shoot("vocabulary-page", "hints", *page);
    page->submitReplacement();
    QTest::keyClicks(page->replacementField()->editor(), "by the way");
    QTest::qWait(30);
    shoot("vocabulary-page", "replacement-field", *page);
    page->closeReplacementField();
    page->addField()->clear();
    page->selectItem(SettingsTextItem{QStringLiteral("Kubernetes")});
    QTest::qWait(200);
    shoot("vocabulary-page", "editing-word", *page);
    // A word reached by the keyboard, with its ring.
    for (VocabularyRow* row : page->rows())
        if (row->isEditing())
            QTest::keyClick(row->editor(), Qt::Key_Escape);
    page->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // key presses below are sent to whatever it returns.
    QApplication::setActiveWindow(page.get());
    (void)QTest::qWaitForWindowActive(page.get(), 1000);
    // Tab from the field into the list and Down to the second word, as a
    // keyboard user does: the ring follows key presses, not a set focus.
    page->addField()->setFocus(Qt::TabFocusReason);
    const auto focusedRow = [] { return qobject_cast<VocabularyRow*>(QApplication::focusWidget()); };
    // Stops at the first Tab that lands in a row; the limit of ten keeps the loop finite if focus
    // never gets there.
    for (int press = 0; press < 10 && !focusedRow(); ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (focusedRow() && page->rows().size() > 1)
        QTest::keyClick(focusedRow(), Qt::Key_Down);
    const QDeadlineTimer ringDeadline(2000);
    // Polls for up to two seconds until the focused row's ring is shown. When the time runs out
    // the shot is still taken, as the row then stands.
    while (!ringDeadline.hasExpired() &&
           !(focusedRow() && KitFocusRing::of(focusedRow()) && KitFocusRing::of(focusedRow())->isShown()))
        QTest::qWait(10);
    QTest::qWait(200);
    shoot("vocabulary-page", "word-focused", *page);
}

void shootVocabularySheets(const VocabularyShootFunction& shoot)
{
    {
        ImportCSVSheetContent sheet;
        sheet.resize(ImportCSVSheetContent::kWidth, 420);
        sheet.show();
        QTest::qWait(20);
        shoot("import-sheet", "rest", sheet);
        hoverVocabulary(sheet.dropZone());
        hoverVocabulary(sheet.exampleLink());
        shoot("import-sheet", "hovered", sheet);
    }
    {
        ImportCSVSheetContent sheet;
        sheet.resize(ImportCSVSheetContent::kWidth, 420);
        sheet.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/list.csv")});
        // The event keeps a pointer to the mime data, so the data is declared first and outlives
        // it. No drop follows, which leaves the sheet in its drag state.
        QDragEnterEvent enter(QPoint(20, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &enter);
        QTest::qWait(20);
        shoot("import-sheet", "drag-over", sheet);
    }
    VocabularyStage stage;
    stage.settings.saveSettings({}, {Replacement{"R1", "btw", "by the way"}}, {}, {});
    {
        ReplacementEditView editor({stage.settings}, Replacement{"NEW", "btw", ""}, false,
                                   ReplacementEditFieldFocus::none);
        editor.resize(ReplacementEditView::kWidth, 420);
        editor.show();
        QTest::qWait(80);
        shoot("replacement-editor", "adding", editor);
    }
    {
        // Edits the replacement saved above, read back from the settings; first() needs that list
        // to be non-empty.
        ReplacementEditView editor({stage.settings}, stage.settings.activeSettings().replacements.first(), true,
                                   ReplacementEditFieldFocus::original);
        editor.resize(ReplacementEditView::kWidth, 420);
        editor.show();
        QTest::qWait(80);
        shoot("replacement-editor", "editing", editor);
    }
}

void shootNotices(const VocabularyShootFunction& shoot)
{
    const QList<std::pair<QString, ImportNotice>> notices{
        {"success", ImportNotice::forCounts(3, 1, 2)},
        {"warning", ImportNotice::forError(VocabularyCSVImportError::tooManyColumns)},
        {"info", ImportNotice::forCounts(0, 0, 0)},
    };
    for (const auto& [state, notice] : notices) {
        WarningModalView card(notice.warningConfig(), false);
        card.adjustSize();
        card.show();
        QTest::qWait(20);
        shoot("vocabulary-notice", state, card);
    }
}

} // namespace

// Each part builds its own widgets and stages, so the order here decides nothing but the order of
// the shots.
void shootVocabulary(const VocabularyShootFunction& shoot, ColorScheme)
{
    shootVocabularyPage(shoot);
    shootVocabularySheets(shoot);
    shootNotices(shoot);
}

} // namespace velm::gallery

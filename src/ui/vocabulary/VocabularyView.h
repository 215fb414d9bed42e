#pragma once

#include "modes/Settings.h"
#include "ui/settings/SettingsPage.h"
#include "ui/vocabulary/ReplacementEditView.h"
#include "ui/vocabulary/VocabularyListBuild.h"

#include <QPointer>

#include <memory>
#include <optional>

class QShortcut;
class QVBoxLayout;

namespace velm {

class DelayScheduler;
class GlassIconButton;
class ImportCSVSheetContent;
class NotificationCenter;
class OnboardingToastManager;
class OnboardingToastOverlay;
class OnboardingToastStore;
class PlainInputField;
class ResizingTextView;
class SettingsManager;
class SettingsScrollView;
class SideSheet;
class TopBar;
class VocabularyFilePanels;
class VocabularyImporter;
class VocabularyRow;
class VocabularyRowList;
class WarningState;
struct ImportNotice;

/// The Vocabulary page: one add field that filters the list while typing
/// (Return adds a word, Ctrl+Return opens and then stores a replacement),
/// words edited in place, replacements in a side-sheet editor, and the CSV
/// import sheet. It keeps no copy of the lists: it shows the settings
/// manager's and sends every change through it. Rows that appear during a
/// visit stand on top until the page is left. Main thread only.
class VocabularyView : public SettingsPage {
    Q_OBJECT
public:
    struct Dependencies {
        SettingsManager& settings;
        NotificationCenter& bus;
        /// The notices of the import (one "OK" button, with the alert).
        WarningState& warnings;
        /// Both null: no onboarding toasts.
        OnboardingToastStore* toastStore = nullptr;
        OnboardingToastManager* toastManager = nullptr;
        /// Null: the system's file dialogs and file manager.
        VocabularyFilePanels* filePanels = nullptr;
        /// Null: Qt timers.
        DelayScheduler* scheduler = nullptr;
    };

    explicit VocabularyView(Dependencies dependencies, QWidget* parent = nullptr);
    ~VocabularyView() override;

    QString title() const override;

    // The page's intents, as the controls send them.
    void submitWord();
    void submitReplacement();
    void closeReplacementField();
    void focusAddField();
    void selectItem(const SettingsTextItem& item);
    void toggleImportSheet();
    void presentImportOpenPanel();
    void presentExampleSavePanel();
    void handleDroppedCSVFile(const QUrl& url);
    /// The "Import CSV" button's drop: the first URL, when it names a CSV.
    bool handleImportButtonDrop(const QList<QUrl>& urls);

    // What the page shows now, for its tests.
    QString newWord() const;
    QString replacementText() const;
    bool isReplacementFieldShown() const { return m_showReplacementField; }
    QStringList sessionOrder() const { return m_sessionOrder; }
    /// The rows built now: those in and near the visible part of the list.
    QList<VocabularyRow*> rows() const;
    /// How many rows the list holds after the filter.
    qsizetype listedCount() const;
    std::optional<QString> editingWord() const { return m_editingWord; }
    bool isImportSheetShown() const;
    bool isReplacementSheetShown() const;
    const Replacement& activeReplacement() const { return m_activeReplacement; }
    PlainInputField* addField() const { return m_addField; }
    /// The rounded bar around the add field, and its two hints.
    QWidget* inputBar() const { return m_inputBar; }
    QWidget* addWordHint() const { return m_addHint; }
    QWidget* replaceHint() const { return m_replaceHint; }
    SettingsScrollView* scrollView() const { return m_scroll; }
    ResizingTextView* replacementField() const { return m_replacementField; }
    GlassIconButton* importButton() const { return m_importButton; }
    SideSheet* importSheet() const { return m_importSheet; }
    SideSheet* replacementSheet() const { return m_replacementSheet; }
    ImportCSVSheetContent* importSheetContent() const;
    ReplacementEditView* replacementEditor() const;
    VocabularyImporter& importer() const { return *m_importer; }
    bool isImportButtonDropTargeted() const { return m_importButtonDropTargeted; }

    static constexpr double kFirstFocusDelay = 0.05;
    static constexpr double kRevealFocusDelay = 0.12;
    static constexpr double kSheetDropDelay = 0.05;
    static constexpr double kOpenPanelDelay = 0.12;
    /// From this many rows (before and after a change) the list is worked
    /// out on a worker thread and swapped in when ready.
    static constexpr qsizetype kBackgroundListRows = 2000;

signals:
    /// A notice went to the warning overlay.
    void noticeShown(const velm::ImportNotice& notice);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kInputLineHeight = 36;
    static constexpr int kHintLineHeight = 30;
    static constexpr int kHintLineBottomMargin = 4;

    QWidget* buildInputSection(QWidget* parent);
    void buildShortcuts();
    void settingsChanged();
    void applyListBuild(const VocabularyListBuild& build, const VocabularyListBuild::Input& input);
    void rebuildList();
    void dropGoneEditingWord();
    /// A new row, or `spare` pointed at `item` and wired again.
    VocabularyRow* makeRow(const SettingsTextItem& item, VocabularyRow* spare, QWidget* parent);
    void refilter();
    void dismissSatisfiedToasts();
    void setReplacementFieldShown(bool shown);
    void focusAddFieldLater();
    void beginEditingWord(const QString& word);
    void commitWordEdit(const QString& word, const QString& text);
    void cancelWordEdit();
    void updateHints();
    void placeHints();
    void applyFieldColors();
    void updateShortcuts();
    void showNotice(const ImportNotice& notice);
    void importFile(const QString& path);
    void setHoveredRow(const QString& id, bool entered);

    Dependencies m_deps;
    DelayScheduler& m_scheduler;
    std::unique_ptr<VocabularyFilePanels> m_ownPanels;
    VocabularyFilePanels& m_panels;
    VocabularyImporter* m_importer;

    QList<SettingsTextItem> m_storeRows;
    QStringList m_sessionOrder;
    bool m_onScreen = false;
    bool m_showReplacementField = false;
    std::optional<QString> m_editingWord;
    std::optional<QString> m_hoveredID;
    Replacement m_activeReplacement;
    bool m_isEditingReplacement = false;
    ReplacementEditFieldFocus m_replacementSheetFocus = ReplacementEditFieldFocus::none;
    bool m_importButtonDropTargeted = false;

    SettingsScrollView* m_scroll = nullptr;
    TopBar* m_topBar = nullptr;
    GlassIconButton* m_importButton = nullptr;
    PlainInputField* m_addField = nullptr;
    QWidget* m_inputBar = nullptr;
    /// The add field's line, and the hints' own line when they do not fit beside it.
    QWidget* m_inputLine = nullptr;
    QWidget* m_hintLine = nullptr;
    QWidget* m_addHint = nullptr;
    QWidget* m_replaceHint = nullptr;
    QWidget* m_replacementBox = nullptr;
    ResizingTextView* m_replacementField = nullptr;
    VocabularyRowList* m_list = nullptr;
    QList<SettingsTextItem> m_orderedItems;
    /// The last query and the rows it matched: a query typed on from it
    /// only searches those.
    QString m_matchedQuery;
    QList<SettingsTextItem> m_matchedItems;
    /// Counts the settings changes; only the newest one's list is shown.
    quint64 m_listGeneration = 0;
    QShortcut* m_escape = nullptr;
    QList<QShortcut*> m_submitShortcuts;
    OnboardingToastOverlay* m_toasts = nullptr;
    SideSheet* m_importSheet = nullptr;
    SideSheet* m_replacementSheet = nullptr;
};

} // namespace velm

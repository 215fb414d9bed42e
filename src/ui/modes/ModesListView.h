#pragma once

#include "ui/modes/ModeCardView.h"
#include "ui/modes/ModeSettingsView.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QMimeData;

namespace velm {

class DelayScheduler;
class GlassIconButton;
class InstalledAppIconIndex;
class ModeCardColumn;
class ModeManager;
class ModelManager;
class ModesListViewModel;
class NotificationCenter;
class OnboardingToastManager;
class OnboardingToastOverlay;
class SettingsManager;
class SettingsScrollView;
class ShortcutHint;
class ShortcutManager;
class SuggestedModeCard;
class TopBar;
struct OnboardingToastItem;

/// The Transcribe page with more than one mode: suggestion cards, then one
/// card per mode in the stored order, reordered live by dragging (every move
/// is stored), the "Create mode" button, the onboarding tips (or the "Change
/// active mode" hint once none is left) and the mode editor, which slides in
/// over the faded, disabled list. Main thread only.
class ModesListView : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModeManager& modes;
        ModesListViewModel& viewModel;
        NotificationCenter& notifications;
        DelayScheduler& scheduler;
        /// What the editors it opens are built with.
        ModeSettingsView::Dependencies editor;
        ModelManager* models = nullptr;
        InstalledAppIconIndex* appIcons = nullptr;
        /// Null: no tips.
        OnboardingToastManager* toasts = nullptr;
        /// Null: no "Change active mode" hint.
        ShortcutManager* shortcuts = nullptr;
        /// Null: the card's message box.
        ModeCardView::DeleteConfirmation confirmDelete;
        /// Takes the suggestion another part sent the user to; null: none.
        std::function<std::optional<QString>()> takePendingSuggestion;
    };
    struct Options {
        /// The top bar's back action; also the way out of an abandoned
        /// creation started from outside.
        std::function<void()> onBack;
        bool startsCreatingMode = false;
        /// False: every transition jumps to its end (tests).
        bool animated = true;
    };

    static constexpr int kEditorInMs = 250;
    static constexpr int kEditorOutMs = 200;
    static constexpr double kResetDelaySeconds = 0.15;

    ModesListView(Dependencies dependencies, Options options, QWidget* parent = nullptr);
    ~ModesListView() override;

    static QList<OnboardingToastItem> onboardingToastItems();

    // ---- Editor ----
    void openEditor(const Mode& mode);
    void startCreatingMode();
    void closeEditor();
    bool showsSettings() const { return m_showSettings; }
    bool isCreatingNewMode() const { return m_creating; }
    std::optional<QString> selectedModeKey() const { return m_selectedKey; }
    ModeSettingsView* editor() const { return m_editor; }
    /// Gives the keyboard to the open mode page's first stop.
    void focusEditor(Qt::FocusReason reason);
    QWidget* listLayer() const { return m_listLayer; }
    qreal listOpacity() const;

    // ---- Cards ----
    QList<ModeCardView*> cards() const;
    ModeCardView* card(const QString& key) const;
    QList<SuggestedModeCard*> suggestionCards() const;
    GlassIconButton* createModeButton() const { return m_create; }
    TopBar* topBar() const { return m_topBar; }
    OnboardingToastOverlay* tipsOverlay() const { return m_tips; }
    ShortcutHint* shortcutHint() const { return m_hint; }
    SettingsScrollView* scrollView() const { return m_scroll; }

    // ---- Drag ----
    /// A card's drag began: the closed hand shows once for the whole drag.
    void beginDrag(const QString& key);
    /// Every end of a drag (drop, cancel, Escape) comes here; a second call does nothing.
    void endDrag();
    QString draggingKey() const { return m_draggingKey; }

signals:
    void editorClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildListLayer();
    void syncCards();
    void syncSuggestions();
    void refreshCardStates();
    void runDrag(const QString& key);
    bool carriesDraggedMode(const QMimeData* data) const;
    void showEditor(ModeSettingsView::Options options);
    void placeLayers();
    void placeTips();

    Dependencies m_deps;
    Options m_options;
    QWidget* m_listLayer = nullptr;
    QPointer<QGraphicsOpacityEffect> m_listFade;
    SettingsScrollView* m_scroll = nullptr;
    TopBar* m_topBar = nullptr;
    GlassIconButton* m_create = nullptr;
    ModeCardColumn* m_column = nullptr;
    QHash<QString, ModeCardView*> m_cards;
    QHash<QString, SuggestedModeCard*> m_suggestions;
    OnboardingToastOverlay* m_tips = nullptr;
    ShortcutHint* m_hint = nullptr;
    QPointer<ModeSettingsView> m_editor;
    QPointer<ModeSettingsView> m_leavingEditor;
    std::optional<QString> m_selectedKey;
    bool m_showSettings = false;
    bool m_creating = false;
    qsizetype m_modeCountOnAppear = 0;
    QString m_draggingKey;
    bool m_cursorShown = false;
};

} // namespace velm

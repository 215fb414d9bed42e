#pragma once

#include "ui/meeting/list/MeetingsListPorts.h"
#include "ui/settings/SettingsPage.h"

#include <QPointer>

class QVariantAnimation;

namespace velm {

class RecoveringMeetings;

class DelayScheduler;
class ExpandingSearchField;
class GlassIconButton;
class HistoryManager;
class MeetingCurrentCard;
class MeetingSuggestionPopup;
class MeetingTemplateManager;
class MeetingsEmptyState;
class MeetingsListBody;
class MeetingsListController;
class MeetingsListLiveSource;
class MeetingsListLiveState;
class MeetingRow;
class MeetingSetupSource;
class NotificationCenter;
class SettingsScrollView;
class SideSheet;
class TopBar;
struct Recording;

/// The settings window's Meetings page: while a meeting records, its card
/// on top; then every saved meeting in day sections, made lazily and paged
/// as the list scrolls; searchable with key:value words that a popup
/// completes; an empty state when there is nothing to list. The header
/// starts a meeting ("New recording", or "Set up meetings" while the
/// meeting models are not chosen) and opens the meeting settings in a side
/// sheet 420 points wide (the gear). While the page shows, the diarization
/// preloader is told so. Main thread only.
class MeetingsListView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr int kSheetWidth = 420;
    static constexpr int kSearchWidth = 220;
    static constexpr int kCardSlotMs = 300;

    struct Dependencies {
        HistoryManager& history;
        NotificationCenter& bus;
        MeetingsListLiveSource& live;
        MeetingsListPorts ports;
        const MeetingTemplateManager* templates = nullptr;
        /// The search's wait; Qt's timers when null.
        DelayScheduler* delays = nullptr;
        /// Meetings cut off by a crash whose recovery runs; none when null.
        const RecoveringMeetings* recovering = nullptr;
        /// Whether the meeting models are still to be chosen; null: they are chosen.
        MeetingSetupSource* setup = nullptr;
    };

    explicit MeetingsListView(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingsListView() override;

    QString title() const override;

    MeetingsListController& controller() const { return *m_controller; }
    MeetingsListLiveState& liveState() const { return *m_live; }
    SettingsScrollView* scrollView() const { return m_scroll; }
    TopBar* topBar() const { return m_topBar; }
    ExpandingSearchField* searchField() const { return m_search; }
    /// "New recording"; shown while meetings are listed, none records and
    /// the meeting models are chosen.
    GlassIconButton* newRecordingButton() const { return m_newRecording; }
    /// "Set up meetings", in its place while the models are not chosen.
    GlassIconButton* setUpButton() const { return m_setUp; }
    /// None without a settings sheet.
    GlassIconButton* gearButton() const { return m_gear; }
    /// "How Meetings works": opens the tour; null without one.
    GlassIconButton* tourButton() const { return m_tour; }
    MeetingSuggestionPopup* suggestionPopup() const { return m_popup; }
    MeetingsListBody* body() const { return m_body; }
    /// None while no meeting records.
    MeetingCurrentCard* currentCard() const { return m_card; }
    /// True while the rows below make room for the live card or close up.
    bool isCardSlotMoving() const;
    /// None while there are meetings or the first page is still loading.
    MeetingsEmptyState* emptyState() const { return m_empty; }
    SideSheet* sideSheet() const { return m_sheet; }
    bool isSheetShown() const;

    /// Opens the meeting settings sheet (the gear, "Set up meetings").
    void openMeetingSettings(bool scrollToAgents = false);
    /// Takes a request from elsewhere to show the sheet at its agents: on the
    /// next turn while the page shows, else when it next comes on screen.
    void takePendingAgentsRequest();
    void closeMeetingSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshCard();
    void moveCardSlot(bool opening);
    void refreshList();
    void refreshPrimary();
    bool needsSetup() const;
    void refreshSuggestions();
    void revealRows();
    void placePopup();
    MeetingRow* makeRow(const Recording& recording, QWidget* parent);

    Dependencies m_deps;
    MeetingsListLiveState* m_live = nullptr;
    MeetingsListController* m_controller = nullptr;
    SettingsScrollView* m_scroll = nullptr;
    QWidget* m_cardSlot = nullptr;
    MeetingsListBody* m_body = nullptr;
    TopBar* m_topBar = nullptr;
    GlassIconButton* m_newRecording = nullptr;
    GlassIconButton* m_setUp = nullptr;
    GlassIconButton* m_tour = nullptr;
    ExpandingSearchField* m_search = nullptr;
    GlassIconButton* m_gear = nullptr;
    MeetingSuggestionPopup* m_popup = nullptr;
    MeetingCurrentCard* m_card = nullptr;
    QVariantAnimation* m_cardSlotMotion = nullptr;
    MeetingsEmptyState* m_empty = nullptr;
    SideSheet* m_sheet = nullptr;
    bool m_sheetScrollsToAgents = false;
    bool m_reduceMotion;
    bool m_onScreen = false;
    QString m_bodyHighlight;
    QObject m_observerContext;
};

} // namespace velm

#pragma once

#include "catalog/Model.h"
#include "catalog/ProcessingTier.h"
#include "modes/Mode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace velm {

class AgentMCPManager;
class CalendarServiceSource;
class DelayScheduler;
class DictationSettingsFlow;
class MeetingAgentsConfigurationView;
class MeetingsConfigurationView;
class GlassIconButton;
class MeetingVoiceModelSwitch;
class ModeEditorSession;
class ModeManager;
class ModelPickerSource;
class NotificationCenter;
class OrganizationPolicySource;
class PanelEnvironment;
class ProcessingSwitch;
class ProcessingTierSelector;
class SettingsManager;
class TierModelDownloads;
class TierModelLookup;
class TopEdgeTintBand;
class UserDefaults;
class VelmoModelPicker;
class VelmoPicker;

/// The meeting settings side sheet, 420 points wide: a back button and the
/// title over a scrolling column with the models card (capture language,
/// Cloud | Offline, and behind "Custom models" the voice and summary model
/// pickers) and the places of the meetings and agents sections. It edits the
/// system meeting mode through a working copy that saves every change
/// through the mode store; a voice model changed while a meeting records is
/// handed to the meeting controller too. The title fades out once the
/// column has moved more than 14 points up. Main thread only.
class MeetingSettingsSheetContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kPickerLabelWidth = 186;
    static constexpr qreal kTitleThreshold = 14;
    /// Room above the column for the header, and the height of the band
    /// that keeps the header readable over what scrolls beneath.
    static constexpr int kTopContentMargin = 48;
    static constexpr double kScrollToAgentsDelay = 0.35;
    static constexpr double kScrollToAgentsDuration = 0.3;
    static constexpr double kTitleFadeDuration = 0.15;
    static constexpr double kDisclosureDuration = 0.2;

    /// Everything here outlives the sheet: a tier download runs on after the
    /// sheet has closed and saves its result through the store.
    struct Dependencies {
        ModeManager& modes;
        const TierModelLookup& lookup;
        ProcessingTierSelector& selector;
        TierModelDownloads& downloads;
        ModelPickerSource& pickerSource;
        /// The pickers' favourites.
        SettingsManager& settings;
        NotificationCenter& notifications;
        UserDefaults& defaults;
        MeetingVoiceModelSwitch& meeting;
        DelayScheduler& delays;
        const OrganizationPolicySource* policy = nullptr;
        /// Null: every tier is allowed.
        std::function<bool(ProcessingTier)> tierAllowed;
        /// Whether an account key is stored; null: one is.
        std::function<bool()> accountKeyStored;
        /// The voice and summary models offered, featured first; null: none.
        std::function<QList<Model>()> voiceModels;
        std::function<QList<Model>()> languageModels;
        /// Transitions, turns and scrolling animations off; fades stay.
        bool reduceMotion = false;
        /// Null: the shared one.
        PanelEnvironment* panelEnvironment = nullptr;
        /// The Notifications card's calendar; null: no Notifications card.
        CalendarServiceSource* calendar = nullptr;
        /// The Agents card's agent applications; null: no Agents card.
        AgentMCPManager* agents = nullptr;
    };

    MeetingSettingsSheetContent(Dependencies dependencies, bool scrollsToAgents, QWidget* parent = nullptr);
    ~MeetingSettingsSheetContent() override;

    const Mode& mode() const;
    ModeEditorSession& editor() const { return *m_editor; }
    bool scrollsToAgents() const { return m_scrollsToAgents; }

    bool isTitleHidden() const { return m_titleHidden; }
    /// The title's opacity now (it fades between 1 and 0).
    qreal titleOpacity() const;
    bool showsCustomModels() const { return m_showsCustomModels; }
    void setShowsCustomModels(bool shows);

    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* titleLabel() const { return m_title; }
    GlassIconButton* backButton() const { return m_back; }
    VelmoPicker* languagePicker() const { return m_language; }
    ProcessingSwitch* processingSwitch() const { return m_switch; }
    /// The controller's line about a voice-model change of the live meeting.
    QLabel* noticeLabel() const { return m_notice; }
    QLabel* saveErrorLabel() const { return m_saveError; }
    QAbstractButton* customModelsButton() const { return m_disclosure; }
    QWidget* customModelsBlock() const { return m_customBlock; }
    VelmoModelPicker* voiceModelPicker() const { return m_voice; }
    VelmoModelPicker* languageModelPicker() const { return m_languageModel; }
    /// The places kept for the meetings section and the agents section.
    QWidget* meetingsSection() const { return m_meetingsSection; }
    QWidget* agentsSection() const { return m_agentsSection; }
    /// The cards in those places; null when their services were not given.
    MeetingsConfigurationView* meetingsCard() const { return m_meetingsCard; }
    MeetingAgentsConfigurationView* agentsCard() const { return m_agentsCard; }
    /// The scroll position that puts the agents section under the header.
    int agentsScrollTarget() const;

    static QString customModelsNote();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildModelsGroup(QWidget* parent);
    QWidget* settingRow(const QString& title, const QString& info, QWidget* control, QWidget* parent);
    VelmoModelPicker* makeModelPicker(const QString& id, const QString& selection, bool showsFavorites,
                                      QWidget* parent);
    void pickVoiceModel(const QString& id);
    void pickLanguageModel(const QString& id);
    void modeChanged();
    void storedModeChanged();
    void scrolled(int value);
    void placeBand();
    void setTitleOpacity(qreal opacity);
    void scrollToAgents();
    void refresh();
    void refreshPickers();
    void nameModelPickers();
    void refreshNotice();
    std::optional<Model> voiceFallback() const;
    std::optional<Model> languageFallback() const;

    Dependencies m_deps;
    bool m_scrollsToAgents;
    std::unique_ptr<ModeEditorSession> m_editor;
    std::unique_ptr<DictationSettingsFlow> m_flow;
    /// The voice model last handed over (or opened with).
    QString m_voiceModelID;
    bool m_titleHidden = false;
    bool m_showsCustomModels = false;
    bool m_shownOnce = false;

    QScrollArea* m_scroll = nullptr;
    TopEdgeTintBand* m_band = nullptr;
    QWidget* m_header = nullptr;
    GlassIconButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    /// Only while the title is faded or fading.
    QGraphicsOpacityEffect* m_titleOpacity = nullptr;
    QVariantAnimation* m_titleFade = nullptr;
    VelmoPicker* m_language = nullptr;
    ProcessingSwitch* m_switch = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_saveError = nullptr;
    QAbstractButton* m_disclosure = nullptr;
    QWidget* m_customBlock = nullptr;
    VelmoModelPicker* m_voice = nullptr;
    VelmoModelPicker* m_languageModel = nullptr;
    QWidget* m_meetingsSection = nullptr;
    QWidget* m_agentsSection = nullptr;
    MeetingsConfigurationView* m_meetingsCard = nullptr;
    MeetingAgentsConfigurationView* m_agentsCard = nullptr;
    QPointer<QVariantAnimation> m_scrollAnimation;
};

} // namespace velm

#pragma once

#include "ui/meeting/settings/MeetingSettingsSheetContent.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velm {

/// Makes the meeting settings sheet's content each time the meetings list
/// opens its side sheet, from the services it holds. It owns the tier
/// download state, so a download started in one sheet runs on after the
/// sheet has closed, shows in the next one, and saves its result through
/// the mode store. Main thread only.
class MeetingSettingsSheetFactory : public QObject {
    Q_OBJECT
public:
    /// The list page's way of asking for the content.
    using Function = std::function<QWidget*(QWidget* parent, bool scrollToAgents)>;

    /// Every service outlives the factory.
    struct Services {
        ModeManager& modes;
        const TierModelLookup& lookup;
        TierModelDownloads& downloads;
        ModelPickerSource& pickerSource;
        SettingsManager& settings;
        NotificationCenter& notifications;
        UserDefaults& defaults;
        MeetingVoiceModelSwitch& meeting;
        DelayScheduler& delays;
        const OrganizationPolicySource* policy = nullptr;
        std::function<bool(ProcessingTier)> tierAllowed;
        std::function<bool()> accountKeyStored;
        std::function<QList<Model>()> voiceModels;
        std::function<QList<Model>()> languageModels;
        std::function<bool()> reduceMotion;
        PanelEnvironment* panelEnvironment = nullptr;
        CalendarServiceSource* calendar = nullptr;
        AgentMCPManager* agents = nullptr;
    };

    explicit MeetingSettingsSheetFactory(Services services, QObject* parent = nullptr);
    ~MeetingSettingsSheetFactory() override;

    MeetingSettingsSheetContent* create(QWidget* parent, bool scrollToAgents);
    /// `create` as the list page takes it; valid while the factory lives.
    Function function();

    ProcessingTierSelector& selector() const { return *m_selector; }

private:
    Services m_services;
    std::unique_ptr<ProcessingTierSelector> m_selector;
};

} // namespace velm

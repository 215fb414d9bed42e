/*
 * Builds a fresh settings sheet per request from one stored set of services, while a single tier
 * selector is lent by reference to every sheet. Callers either call the factory directly or hold
 * the function it hands out, which ends in the same creation path.
 */
#include "ui/meeting/settings/MeetingSettingsSheetFactory.h"

#include "ui/modelpickers/ProcessingTierSelector.h"

namespace velm {

MeetingSettingsSheetFactory::MeetingSettingsSheetFactory(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_selector(std::make_unique<ProcessingTierSelector>())
{
}

// Defined here because the unique_ptr needs the complete selector type, which the header only
// forward-declares.
MeetingSettingsSheetFactory::~MeetingSettingsSheetFactory() = default;

MeetingSettingsSheetContent* MeetingSettingsSheetFactory::create(QWidget* parent, bool scrollToAgents)
{
    // A failure belongs to the sheet it happened in; a running download is
    // still running and shows as such.
    m_selector->clearFailure();
    // Positional initialisation: these ten must follow the declaration order of Dependencies. The
    // optional members are assigned by name below.
    MeetingSettingsSheetContent::Dependencies deps{
        m_services.modes,         m_services.lookup,       *m_selector,
        m_services.downloads,     m_services.pickerSource, m_services.settings,
        m_services.notifications, m_services.defaults,     m_services.meeting,
        m_services.delays};
    deps.policy = m_services.policy;
    deps.tierAllowed = m_services.tierAllowed;
    deps.accountKeyStored = m_services.accountKeyStored;
    deps.voiceModels = m_services.voiceModels;
    deps.languageModels = m_services.languageModels;
    // Asked anew for each sheet, which then keeps the answer; without a callback it is false.
    deps.reduceMotion = m_services.reduceMotion && m_services.reduceMotion();
    deps.panelEnvironment = m_services.panelEnvironment;
    deps.calendar = m_services.calendar;
    deps.agents = m_services.agents;
    return new MeetingSettingsSheetContent(std::move(deps), scrollToAgents, parent);
}

MeetingSettingsSheetFactory::Function MeetingSettingsSheetFactory::function()
{
    QPointer<MeetingSettingsSheetFactory> self(this);
    return [self](QWidget* parent, bool scrollToAgents) -> QWidget* {
        return self ? self->create(parent, scrollToAgents) : nullptr;
    };
}

} // namespace velm

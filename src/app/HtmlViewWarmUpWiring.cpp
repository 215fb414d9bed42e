#include "app/HtmlViewWarmUpWiring.h"

#include "agent/AgentPlugin.h"
#include "modes/ModeManager.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/content/HtmlViewWarmUp.h"
#include "ui/recording/RealtimeTranscriptView.h"

#include <algorithm>

namespace velm {

QList<HtmlViewOptions> htmlViewsInUse(const QList<Mode>& modes, const QList<AgentPlugin*>& agents)
{
    QList<HtmlViewOptions> views;
    if (std::any_of(modes.begin(), modes.end(), [](const Mode& mode) { return mode.realtimeOutput; }))
        views << RealtimeTranscriptView::htmlViewOptions();
    if (std::any_of(agents.begin(), agents.end(), [](const AgentPlugin* agent) { return agent->pluginInstalled(); }))
        views << ChatSurfaceWindowView::htmlViewOptions();
    return views;
}

std::unique_ptr<HtmlViewWarmUp> makeHtmlViewWarmUp(ModeManager& modes, AgentPluginInstaller& agents)
{
    auto warmUp =
        std::make_unique<HtmlViewWarmUp>([&modes, &agents] { return htmlViewsInUse(modes.modes(), agents.agents()); });
    QObject::connect(&modes, &ModeManager::modesChanged, warmUp.get(), &HtmlViewWarmUp::reconsider);
    for (AgentPlugin* agent : agents.agents())
        QObject::connect(agent, &AgentPlugin::changed, warmUp.get(), &HtmlViewWarmUp::reconsider);
    return warmUp;
}

} // namespace velm

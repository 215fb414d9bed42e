#pragma once

#include "ui/content/HtmlViewState.h"

#include <QList>

#include <memory>

namespace velm {

class AgentPlugin;
class AgentPluginInstaller;
class HtmlViewWarmUp;
class ModeManager;
struct Mode;

/// The HTML views that the modes and features in use will show: the live
/// transcript of a realtime mode, and the agent's messages once a coding
/// agent has our plugin installed. Empty when none is in use.
QList<HtmlViewOptions> htmlViewsInUse(const QList<Mode>& modes, const QList<AgentPlugin*>& agents);

/// The web engine's warm-up over the modes and the coding agents; it looks
/// again when either changes. Main thread only.
std::unique_ptr<HtmlViewWarmUp> makeHtmlViewWarmUp(ModeManager& modes, AgentPluginInstaller& agents);

} // namespace velm

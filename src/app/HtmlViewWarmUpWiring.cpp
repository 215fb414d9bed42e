#include "app/HtmlViewWarmUpWiring.h"

#include "modes/ModeManager.h"
#include "ui/content/HtmlViewWarmUp.h"
#include "ui/recording/RealtimeTranscriptView.h"

#include <algorithm>

namespace velm {

QList<HtmlViewOptions> htmlViewsInUse(const QList<Mode>& modes)
{
    // The agent's messages need no script: their view (Qt's rich text)
    // never starts the web engine.
    QList<HtmlViewOptions> views;
    if (std::any_of(modes.begin(), modes.end(), [](const Mode& mode) { return mode.realtimeOutput; }))
        views << RealtimeTranscriptView::htmlViewOptions();
    return views;
}

std::unique_ptr<HtmlViewWarmUp> makeHtmlViewWarmUp(ModeManager& modes)
{
    auto warmUp = std::make_unique<HtmlViewWarmUp>([&modes] { return htmlViewsInUse(modes.modes()); });
    QObject::connect(&modes, &ModeManager::modesChanged, warmUp.get(), &HtmlViewWarmUp::reconsider);
    return warmUp;
}

} // namespace velm

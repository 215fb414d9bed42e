#pragma once

#include "ui/content/HtmlViewState.h"

#include <QList>

#include <memory>

namespace velm {

class HtmlViewWarmUp;
class ModeManager;
struct Mode;

/// The web views that the modes in use will show: the live transcript of a
/// realtime mode. Empty when none is in use.
QList<HtmlViewOptions> htmlViewsInUse(const QList<Mode>& modes);

/// The web engine's warm-up over the modes; it looks again when they
/// change. Main thread only.
std::unique_ptr<HtmlViewWarmUp> makeHtmlViewWarmUp(ModeManager& modes);

} // namespace velm

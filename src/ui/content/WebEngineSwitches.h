#pragma once

#include "ui/content/WebEngineStartCheck.h"

#include <QString>

namespace velm {

/// The environment variable Qt WebEngine reads its Chromium switches from.
inline constexpr char kChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

/// The Chromium switches to start the web engine with under `conditions`, as
/// the value of QTWEBENGINE_CHROMIUM_FLAGS: the switches it would start with
/// anyway (the variable's, else the program's arguments after
/// --webEngineArgs, which the variable replaces once it is set, so they are
/// carried over; the sandbox switches among them stay as they are), then
/// those that keep the views' memory small: at most one renderer process,
/// which every HTML view's page shares, the engine's low-memory mode
/// (smaller caches and tiles, a V8 heap that is collected sooner) and no
/// extensions. Any of these already given is kept as given.
QString chromiumFlagsForHtmlViews(const WebEngineStartConditions& conditions);

} // namespace velm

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
/// carried over; the sandbox switches among them stay as they are) and at
/// most one renderer process, which every HTML view's page shares. A
/// renderer limit already given is kept.
QString chromiumFlagsWithOneRenderer(const WebEngineStartConditions& conditions);

} // namespace velm

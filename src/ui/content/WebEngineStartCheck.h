#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What decides whether Qt WebEngine can start in this process. Chromium
/// ends the whole process (it does not fail softly) when it runs as root with
/// its sandbox on, so the HTML module is never loaded then.
struct WebEngineStartConditions {
    bool runsAsRoot = false;
    /// QTWEBENGINE_DISABLE_SANDBOX is set.
    bool sandboxDisabledByEnvironment = false;
    /// QTWEBENGINE_CHROMIUM_FLAGS, when set (it then replaces the program's
    /// own arguments as Chromium's switches).
    std::optional<QString> chromiumFlags;
    /// The program's arguments; Chromium reads only those after --webEngineArgs.
    QStringList arguments;

    /// The conditions of this process.
    static WebEngineStartConditions current();
};

/// Why the web engine cannot start under `conditions` (a sentence for the
/// user), or nothing when it can.
std::optional<QString> webEngineStartBlocker(const WebEngineStartConditions& conditions);

} // namespace velm

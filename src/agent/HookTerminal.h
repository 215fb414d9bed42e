#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velm {

/// Finds the application a hook process runs in by walking its parent chain
/// in /proc. Any thread.
class HookTerminal {
public:
    static constexpr int kMaxSteps = 32;

    /// The parent process of `pid`; none when it cannot be read.
    static std::optional<qint32> parentOf(qint32 pid, const QString& procRoot = QStringLiteral("/proc"));
    /// True when `ancestor` is `pid` or one of its ancestors within kMaxSteps.
    static bool hasAncestor(qint32 pid, qint32 ancestor, const QString& procRoot = QStringLiteral("/proc"));
};

} // namespace velm

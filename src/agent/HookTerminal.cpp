/*
 * Follows parent process ids through the stat files under procRoot until the wanted ancestor is
 * met or the chain ends.
 */
#include "agent/HookTerminal.h"

#include <QFile>

namespace velm {

std::optional<qint32> HookTerminal::parentOf(qint32 pid, const QString& procRoot)
{
    QFile stat(QStringLiteral("%1/%2/stat").arg(procRoot).arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.read(4096);
    // The command name is in parentheses and may itself hold ") ": the fields
    // after it start behind the last one.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // For "42 (a) b) S 7" the text behind the last parenthesis splits into "S" and "7", so the
    // parent is 7. A line cut short gives fewer than two fields.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint32 parent = fields[1].toInt(&ok);
    return ok ? std::optional<qint32>(parent) : std::nullopt;
}

bool HookTerminal::hasAncestor(qint32 pid, qint32 ancestor, const QString& procRoot)
{
    if (pid <= 0 || ancestor <= 0)
        return false;
    qint32 current = pid;
    // Compares `pid` itself and up to kMaxSteps ancestors; the bound also ends a walk that runs in
    // a circle.
    for (int step = 0; step <= kMaxSteps; ++step) {
        if (current == ancestor)
            return true;
        const auto parent = parentOf(current, procRoot);
        // The top of the chain reports parent 0.
        if (!parent || *parent <= 0 || *parent == current)
            return false;
        current = *parent;
    }
    return false;
}

} // namespace velm

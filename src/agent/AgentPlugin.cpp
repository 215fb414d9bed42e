#include "agent/AgentPlugin.h"

#include <QStringList>

namespace velm {

namespace {

/// "1.2.10" → {1, 2, 10}; none for anything else ("", "1.x", "v1", "1..2").
std::optional<QList<qulonglong>> pluginVersionParts(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString& part : trimmed.split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong number = part.toULongLong(&ok);
        if (!ok || part.isEmpty() || !part.front().isDigit())
            return std::nullopt;
        parts << number;
    }
    return parts;
}

} // namespace

bool AgentPlugin::isNewerPluginVersion(const QString& installed, const QString& latest)
{
    const auto have = pluginVersionParts(installed);
    const auto newest = pluginVersionParts(latest);
    if (!have || !newest)
        return false;
    const qsizetype length = std::max(have->size(), newest->size());
    for (qsizetype index = 0; index < length; ++index) {
        const qulonglong a = have->value(index, 0);
        const qulonglong b = newest->value(index, 0);
        if (a != b)
            return b > a;
    }
    return false;
}

} // namespace velm

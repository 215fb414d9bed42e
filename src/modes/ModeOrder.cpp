/*
 * Reorders lists of modes without touching the caller's list. sortModes notes which positions the
 * named modes hold, sorts those modes apart, and writes them back into the same positions.
 */
#include "modes/ModeOrder.h"

#include <QHash>

#include <algorithm>

namespace velm {

QList<Mode> sortModes(const QList<Mode>& modes, const QStringList& keys)
{
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < keys.size(); ++i)
        place.insert(keys.at(i), place.value(keys.at(i), i)); // the first place of a doubled key
    QList<qsizetype> places;
    QList<Mode> listed;
    for (qsizetype i = 0; i < modes.size(); ++i) {
        if (!place.contains(modes.at(i).key))
            continue;
        places.append(i);
        listed.append(modes.at(i));
    }
    // A stable sort keeps modes that share a key in their existing relative order.
    std::stable_sort(listed.begin(), listed.end(),
                     [&](const Mode& a, const Mode& b) { return place.value(a.key) < place.value(b.key); });
    // With modes a, b, c and keys c, a, the noted positions are 0 and 2, so the result is c, b, a.
    QList<Mode> sorted = modes;
    for (qsizetype i = 0; i < places.size(); ++i)
        sorted[places.at(i)] = listed.at(i);
    return sorted;
}

QStringList modeKeysOf(const QList<Mode>& modes)
{
    QStringList keys;
    keys.reserve(modes.size());
    for (const Mode& mode : modes)
        keys.append(mode.key);
    return keys;
}

QList<Mode> movedMode(QList<Mode> modes, qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= modes.size() || to >= modes.size() || from == to)
        return modes;
    modes.move(from, to);
    return modes;
}

} // namespace velm

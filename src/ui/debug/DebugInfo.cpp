#include "ui/debug/DebugInfo.h"

#include "util/Graphemes.h"

namespace velm {

DebugInfo DebugInfo::initial(const QDateTime& timestamp)
{
    DebugInfo info;
    info.timestamp = timestamp;
    return info;
}

std::optional<QString> findCharacterBefore(const std::optional<QString>& text, std::optional<qint64> location)
{
    if (!text || !location || *location <= 0 || text->isEmpty() || text->size() < *location)
        return std::nullopt;
    const qsizetype start = qsizetype(*location - 1);
    const QList<qsizetype> boundaries = graphemeBoundaries(*text);
    const qsizetype index = boundaries.indexOf(start);
    if (index < 0 || index + 1 >= boundaries.size())
        return std::nullopt;
    return text->mid(start, boundaries[index + 1] - start);
}

} // namespace velm

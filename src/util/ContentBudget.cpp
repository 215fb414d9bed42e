/*
 * Cuts a string or a list down to a given limit and marks what was left out; input within the
 * limit comes back as it is.
 */
#include "util/ContentBudget.h"

#include <algorithm>

namespace velm {

QString ContentBudget::boundedLine(const QString& text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    // One unit is kept for the ellipsis: with maxUnits 5, at most 4 units of text remain.
    qsizetype end = std::max<qsizetype>(0, maxUnits - 1);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QStringList ContentBudget::boundedLines(const QStringList& lines, int maxLines, const QString& moreLine)
{
    if (lines.size() <= maxLines)
        return lines;
    QStringList shown = lines.mid(0, maxLines);
    shown.append(moreLine.arg(lines.size() - maxLines));
    return shown;
}

} // namespace velm

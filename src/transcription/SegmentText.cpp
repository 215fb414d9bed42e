#include "transcription/SegmentText.h"

#include <QRegularExpression>

namespace velm {

bool needsWhitespaceCollapse(const QString& text)
{
    // Unit by unit: no white space lies outside the basic plane.
    bool afterSpace = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u' ') {
            if (afterSpace)
                return true;
            afterSpace = true;
            continue;
        }
        afterSpace = false;
        if (unit == u'\n' || unit == u'\r')
            continue;
        if (c.isSpace())
            return true;
    }
    return false;
}

QString collapsedSegmentText(const QString& text)
{
    static const QRegularExpression horizontalSpace(QStringLiteral("[^\\S\\r\\n]+"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text.trimmed();
    if (needsWhitespaceCollapse(collapsed))
        collapsed.replace(horizontalSpace, QStringLiteral(" "));
    return collapsed;
}

QString joinedSegmentText(const QStringList& texts)
{
    QStringList parts;
    for (const QString& text : texts) {
        QString collapsed = collapsedSegmentText(text);
        if (!collapsed.isEmpty())
            parts << std::move(collapsed);
    }
    // One part is shared as it stands, not copied into a new text.
    return parts.size() == 1 ? parts.front() : parts.join(u' ');
}

} // namespace velm

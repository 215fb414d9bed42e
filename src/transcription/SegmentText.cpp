#include "transcription/SegmentText.h"

#include <QRegularExpression>

namespace velm {

bool needsWhitespaceCollapse(const QString& text)
{
    bool afterSpace = false;
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar == U' ') {
            if (afterSpace)
                return true;
            afterSpace = true;
            continue;
        }
        afterSpace = false;
        if (scalar == U'\n' || scalar == U'\r')
            continue;
        if (QChar::isSpace(scalar))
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
    return parts.join(u' ');
}

} // namespace velm

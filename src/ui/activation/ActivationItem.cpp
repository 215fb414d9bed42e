/*
 * Decides whether typed text is a website address and reduces an address to its stored form; both
 * steps trim with the same helper, so they work on the same text.
 */
#include "ui/activation/ActivationItem.h"

namespace velm {

namespace {

bool isTrimmedSpace(QChar character)
{
    // Line breaks stay: only spaces, tabs and the like are trimmed.
    return character.isSpace() && character != QLatin1Char('\n') && character != QLatin1Char('\r') &&
           character != QChar(0x2028) && character != QChar(0x2029) && character != QChar(0x0B) &&
           character != QChar(0x0C) && character != QChar(0x85);
}

QString trimmedSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedSpace(text.at(start)))
        ++start;
    // The bound on start matters for text made up of spaces: both indices meet and the result is
    // empty.
    while (end > start && isTrimmedSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString ActivationItem::id() const
{
    return (kind == Kind::app ? QStringLiteral("app-") : QStringLiteral("site-")) + text;
}

bool looksLikeURL(const QString& text)
{
    const QString trimmed = trimmedSpaces(text);
    if (trimmed.contains(QStringLiteral("://")))
        return true;
    return trimmed.contains(QLatin1Char('.')) && !trimmed.contains(QLatin1Char(' '));
}

QString queryDomain(const QString& text)
{
    QString domain = trimmedSpaces(text).toLower();
    const qsizetype scheme = domain.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        domain = domain.mid(scheme + 3);
    if (domain.startsWith(QStringLiteral("www.")))
        domain.remove(0, 4);
    if (domain.endsWith(QLatin1Char('/')))
        domain.chop(1);
    return domain;
}

} // namespace velm

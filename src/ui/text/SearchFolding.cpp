#include "ui/text/SearchFolding.h"

#include <QHash>

namespace velm {

namespace {

bool isCombiningMark(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QString foldedAnew(const QString& text)
{
    // Walked by code point: marks and letters beyond the basic plane come
    // as surrogate pairs, which a walk by UTF-16 unit would misjudge.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const char32_t codePoint : decomposed.toUcs4()) {
        if (isCombiningMark(codePoint))
            continue;
        stripped.append(QString::fromUcs4(&codePoint, 1));
    }
    return stripped.toCaseFolded();
}

} // namespace

QString foldedForSearch(const QString& text)
{
    // A search folds the same names and transcript texts on every
    // keystroke: each text is folded once per thread. The bound only guards
    // against texts that keep changing.
    thread_local QHash<QString, QString> folded;
    if (const auto found = folded.constFind(text); found != folded.constEnd())
        return *found;
    if (folded.size() >= 8192)
        folded.clear();
    return *folded.insert(text, foldedAnew(text));
}

QString normalizedSearchText(const QString& text)
{
    const QString folded = foldedForSearch(text);
    QString result;
    result.reserve(folded.size());
    bool separatorPending = false;
    for (const char32_t codePoint : folded.toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint)) {
            if (separatorPending && !result.isEmpty())
                result.append(QLatin1Char(' '));
            separatorPending = false;
            result.append(QString::fromUcs4(&codePoint, 1));
        } else if (codePoint == U'\'' || codePoint == U'\u2019') {
            continue;
        } else {
            separatorPending = true;
        }
    }
    return result;
}

} // namespace velm

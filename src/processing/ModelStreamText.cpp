/*
 * Removes a model's stop words from answer text; the streaming form first holds back a tail that
 * could still grow into one.
 */
#include "ModelStreamText.h"

#include "catalog/Model.h"

namespace velm {

QString visibleStreamText(const Model& model, const QString& text)
{
    if (!model.stopWords || model.stopWords->isEmpty())
        return text;
    QString visible = text;
    qsizetype longest = 0;
    // Looks for the longest unfinished stop word at the end: for "<end>" and the text "Hi<en",
    // three characters are held back and "Hi" remains.
    for (const QString& word : *model.stopWords)
        for (qsizetype length = word.size() - 1; length > longest; --length)
            if (visible.endsWith(QStringView(word).left(length))) {
                longest = length;
                break;
            }
    visible.chop(longest);
    return withoutStopWords(model, visible);
}

QString withoutStopWords(const Model& model, const QString& text)
{
    if (!model.stopWords || model.stopWords->isEmpty())
        return text;
    QString cleaned = text;
    for (const QString& word : *model.stopWords)
        if (!word.isEmpty())
            cleaned.remove(word);
    return cleaned.trimmed();
}

} // namespace velm

/*
 * Asks CLD2 for the languages of a text and returns the code of the first one it ranks.
 */
#include "vocabulary/DominantLanguage.h"

#include "util/Cld2Library.h"

#include <algorithm>

namespace velm {

std::optional<QString> dominantLanguageCode(const QString& text)
{
    // Digits, punctuation or an empty text carry no language, so they are answered without calling
    // the recogniser.
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    int validPrefixBytes = 0;
    // CLD2 works on UTF-8 bytes; true tells it that the input is plain text, not HTML.
    Cld2Library::get().ExtDetectLanguageSummaryCheckUTF8(utf8.constData(), int(utf8.size()), true, nullptr, 0,
                                                         languages, percents, scores, nullptr, &textBytes, &reliable,
                                                         &validPrefixBytes);
    if (languages[0] == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    return QString::fromLatin1(Cld2Library::get().LanguageCode(languages[0]));
}

} // namespace velm

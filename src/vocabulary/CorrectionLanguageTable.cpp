/*
 * Maps a language code to the rules that judge corrections in it. correctionLanguageChoice answers
 * Japanese itself and passes other codes to alphabeticLanguageConfig, which looks them up in one
 * constant table built at first use.
 */
#include "vocabulary/CorrectionLanguageTable.h"

#include <QHash>

namespace velm {

namespace {

const QHash<QString, AlphabeticLanguageConfig>& languageTable()
{
    static const QHash<QString, AlphabeticLanguageConfig> table = [] {
        static constexpr const char* keys[] = {
            "en", "en-UK", "de", "de-CH", "fr",  "es", "it", "pt", "nl", "nl-BE", "ca", "gl", "eu", "cy", "is",
            "mi", "da",    "sv", "no",    "nn",  "pl", "cs", "sk", "ro", "hu",    "hr", "bs", "sl", "sq", "fi",
            "et", "lv",    "lt", "ru",    "uk",  "bg", "sr", "mk", "be", "kk",    "mn", "tg", "ba", "tt", "el",
            "hy", "tr",    "az", "uz",    "tk",  "id", "ms", "vi", "sw", "af",    "ha", "yo", "so", "sn", "ln",
            "tl", "mg",    "jw", "su",    "haw", "la", "br", "oc", "fo", "mt",    "ht", "lb"};
        // Lists just the codes whose spell-check name differs from the code itself. The lookup
        // below falls back to the code, so "en-UK" becomes "en_GB" while "fr" stays "fr".
        const QHash<QString, QString> spellCheckIds{
            {"en-UK", "en_GB"}, {"de-CH", "de"}, {"pt", "pt_BR"}, {"nl-BE", "nl"}, {"no", "nb"}};
        QHash<QString, AlphabeticLanguageConfig> rows;
        for (const char* key : keys) {
            const QString code = QString::fromLatin1(key);
            // These languages write common nouns with a capital, so a capital there does not by
            // itself mark a name.
            const bool capitalizes = code == u"de" || code == u"de-CH" || code == u"lb";
            rows.insert(code, {spellCheckIds.value(code, code), capitalizes});
        }
        return rows;
    }();
    return table;
}

} // namespace

std::optional<AlphabeticLanguageConfig> alphabeticLanguageConfig(const QString& language)
{
    const auto& table = languageTable();
    const auto found = table.constFind(language);
    if (found == table.constEnd())
        return std::nullopt;
    return found.value();
}

std::optional<CorrectionLanguageChoice> correctionLanguageChoice(const QString& language)
{
    // Japanese has no row in the table, so it must be answered before the lookup; its alphabetic
    // part stays empty.
    if (language == u"ja")
        return CorrectionLanguageChoice{CorrectionStrategyKind::japanese, {}};
    if (auto config = alphabeticLanguageConfig(language))
        return CorrectionLanguageChoice{CorrectionStrategyKind::alphabetic, *config};
    return std::nullopt;
}

} // namespace velm

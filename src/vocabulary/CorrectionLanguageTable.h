#pragma once

#include <QString>

#include <optional>

namespace velm {

/// How an alphabetic language is spell-checked.
struct AlphabeticLanguageConfig {
    QString spellCheckLanguage;
    bool capitalizesCommonNouns = false;
    friend bool operator==(const AlphabeticLanguageConfig&, const AlphabeticLanguageConfig&) = default;
};

enum class CorrectionStrategyKind { alphabetic, japanese };

/// Which rules judge corrections in a language code; keys match exactly.
struct CorrectionLanguageChoice {
    CorrectionStrategyKind kind = CorrectionStrategyKind::alphabetic;
    AlphabeticLanguageConfig alphabetic;
};

/// The alphabetic table's row for a language code, none when it has no row.
std::optional<AlphabeticLanguageConfig> alphabeticLanguageConfig(const QString& language);

/// "ja" gives the Japanese rules, a table key the alphabetic ones, anything else none.
std::optional<CorrectionLanguageChoice> correctionLanguageChoice(const QString& language);

} // namespace velm

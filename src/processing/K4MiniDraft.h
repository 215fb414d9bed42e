#pragma once

#include "modes/ModeTypes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velm {

/// A rule-based draft of what the small local clean-up model should answer,
/// in the style the mode's tone asks for: greeting and sign-off of an e-mail
/// on their own, spoken enumerations as lists, fillers and stutters gone,
/// capitals, commas, informal words and contractions adjusted. Pure; any
/// thread.
class K4MiniDraft {
public:
    enum class Style { casual, semiCasual, semiFormal, formal };
    using WordTable = QList<QPair<QString, QString>>;

    static Style styleFor(std::optional<Tone> tone);
    static QString draft(const QString& text, std::optional<Tone> tone, bool isEmail);
    static QString formatLists(const QString& text, Style style);
    static QString normalize(const QString& text, Style style);
    static QString applyStyleCase(const QString& text, Style style);
    static QString replaceWords(const QString& text, const WordTable& table);

    static const WordTable& informalWords();
    static const WordTable& contractions();
};

} // namespace velm

#pragma once

#include "vocabulary/SpellChecker.h"

#include <QHash>
#include <QStringList>

// The handles by their typedef names: the structs behind them are named
// differently from one Enchant release to the next.
#include <enchant.h>

namespace velm {

/// The installed dictionary tag that serves a spell-check language: the exact
/// tag ("en_GB", "pt_BR"), else for a bare language ("de", "nb") the first
/// installed tag of that language in sorted order ("de_AT", "nb_NO"). A tag
/// with a region is never served by another region. Empty: no dictionary.
QString resolveDictionaryTag(const QString& language, QStringList installedTags);

/// Spell checking through Enchant 2 (Hunspell dictionaries and whatever else
/// the desktop installed). Main thread only.
class EnchantSpellChecker final : public SpellChecker {
public:
    EnchantSpellChecker();
    ~EnchantSpellChecker() override;
    EnchantSpellChecker(const EnchantSpellChecker&) = delete;
    EnchantSpellChecker& operator=(const EnchantSpellChecker&) = delete;

    /// Every dictionary tag Enchant offers, read afresh.
    QStringList installedTags() const;

    bool hasDictionary(const QString& language) override;
    bool isPersonalWord(const QString& word, const QString& language) override;
    bool isCorrectlySpelled(const QString& word, const QString& language) override;

private:
    EnchantDict* dictionaryFor(const QString& language);

    EnchantBroker* m_broker = nullptr;
    QHash<QString, EnchantDict*> m_dictionaries;
};

} // namespace velm

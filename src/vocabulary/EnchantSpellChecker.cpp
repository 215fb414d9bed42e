/*
 * Answers spelling questions by resolving a language to an installed dictionary tag, opening that
 * dictionary through one Enchant broker and keeping it for later questions. The checker owns the
 * broker and the opened dictionaries. Without a broker or a matching dictionary the answers are
 * false.
 */
#include "vocabulary/EnchantSpellChecker.h"

#include "vocabulary/EnchantLibrary.h"

#include <algorithm>

namespace velm {

QString resolveDictionaryTag(const QString& language, QStringList installedTags)
{
    const QString wanted = QString(language).replace(u'-', u'_');
    if (wanted.isEmpty())
        return {};
    // Sorting makes the choice among regions independent of the order in which Enchant lists them.
    std::sort(installedTags.begin(), installedTags.end());
    if (installedTags.contains(wanted))
        return wanted;
    if (wanted.contains(u'_'))
        return {};
    // The underscore keeps a short code from matching a longer one: "fi" must not pick "fil_PH".
    const QString prefix = wanted + u'_';
    for (const auto& tag : installedTags) {
        if (tag.startsWith(prefix))
            return tag;
    }
    return {};
}

EnchantSpellChecker::EnchantSpellChecker() : m_broker(EnchantLibrary::get().enchant_broker_init()) {}

EnchantSpellChecker::~EnchantSpellChecker()
{
    if (!m_broker)
        return;
    // Dictionaries belong to the broker, so they are released before it. Null entries come from
    // requests that failed.
    for (auto* dictionary : std::as_const(m_dictionaries)) {
        if (dictionary)
            EnchantLibrary::get().enchant_broker_free_dict(m_broker, dictionary);
    }
    EnchantLibrary::get().enchant_broker_free(m_broker);
}

QStringList EnchantSpellChecker::installedTags() const
{
    QStringList tags;
    if (!m_broker)
        return tags;
    // The C callback cannot capture, so the list travels through the data pointer. Several
    // providers may offer the same tag, hence the duplicate test.
    EnchantLibrary::get().enchant_broker_list_dicts(
        m_broker,
        [](const char* tag, const char*, const char*, const char*, void* data) {
            auto* list = static_cast<QStringList*>(data);
            const QString name = QString::fromUtf8(tag);
            if (!list->contains(name))
                list->append(name);
        },
        &tags);
    return tags;
}

EnchantDict* EnchantSpellChecker::dictionaryFor(const QString& language)
{
    if (!m_broker)
        return nullptr;
    // Asked afresh each time so that a dictionary installed while the
    // application runs is found; the opened dictionaries are kept.
    const QString tag = resolveDictionaryTag(language, installedTags());
    if (tag.isEmpty())
        return nullptr;
    // Keyed by the resolved tag, so "de" and "de_AT" share one dictionary when both resolve to it.
    if (auto found = m_dictionaries.constFind(tag); found != m_dictionaries.constEnd())
        return found.value();
    EnchantDict* dictionary = EnchantLibrary::get().enchant_broker_request_dict(m_broker, tag.toUtf8().constData());
    // A failed request is stored as null too and is not repeated for that tag.
    m_dictionaries.insert(tag, dictionary);
    return dictionary;
}

bool EnchantSpellChecker::hasDictionary(const QString& language)
{
    return dictionaryFor(language) != nullptr;
}

bool EnchantSpellChecker::isPersonalWord(const QString& word, const QString& language)
{
    EnchantDict* dictionary = dictionaryFor(language);
    const QByteArray utf8 = word.toUtf8();
    return dictionary && !utf8.isEmpty() &&
           EnchantLibrary::get().enchant_dict_is_added(dictionary, utf8.constData(), utf8.size()) != 0;
}

bool EnchantSpellChecker::isCorrectlySpelled(const QString& word, const QString& language)
{
    EnchantDict* dictionary = dictionaryFor(language);
    const QByteArray utf8 = word.toUtf8();
    // Enchant returns 0 for a correct word, a positive value for an unknown one and a negative one
    // on error, so an error counts as misspelled. A missing dictionary also gives false;
    // hasDictionary tells the two apart.
    return dictionary && !utf8.isEmpty() &&
           EnchantLibrary::get().enchant_dict_check(dictionary, utf8.constData(), utf8.size()) == 0;
}

} // namespace velm

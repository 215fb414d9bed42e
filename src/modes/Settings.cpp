/*
 * Holds the rules for vocabulary words and replacement texts, and the JSON form they are stored
 * in. Text passes through cleanedEntry on its way in, whether it comes from the file, an edit or
 * an import; words and replaced phrases are also flattened to one line and trimmed. Edits and
 * imports then check emptiness, length and repeats, in that order, and change a list only when all
 * three pass. Reading the file cleans too, but applies no length limit. The rows for display are
 * built from the finished lists.
 */
#include "modes/Settings.h"

#include "modes/JsonFields.h"
#include "util/PrettyJson.h"

#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace velm {

namespace {

using namespace jsonfields;

// Unlike QString::trimmed, this leaves line breaks at the ends, so a replacement that inserts a
// new line survives: a space, LF and a tab become just LF.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

/// Characters that draw nothing but change how the text around them is
/// ordered or joined.
bool isInvisibleFormat(char16_t u)
{
    return u == 0x200B || u == 0x2060 || u == 0xFEFF || u == 0x180E || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool isLineBreakControl(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85;
}

// Covers tabs and line breaks as well as the characters to drop; cleanedEntry decides which of
// them are replaced, kept or left out.
bool needsCleaning(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || isInvisibleFormat(u);
}

// Cleaning comes before trimming: for a zero-width space, a blank and "Ada", trimming first would
// stop at the invisible character and leave the blank in the word.
QString cleanedWord(const QString& word)
{
    return SettingsEdits::cleanedEntry(word, SettingsEdits::LineBreaks::flatten).trimmed();
}

QJsonArray settingsStringArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& item : list)
        array.append(item);
    return array;
}

} // namespace

Replacement Replacement::make(const QString& original, const QString& with)
{
    return Replacement{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), original, with};
}

QJsonObject Replacement::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("original"), original}, {QStringLiteral("with"), with}};
}

Replacement Replacement::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw decodingError(QStringLiteral("A replacement must be an object"));
    const QJsonObject object = value.toObject();
    // Entries stored before edits were cleaned may still hold control or
    // bidi characters; they would reach the transcription prompt as they are.
    return Replacement{requiredString(object, QStringLiteral("id")),
                       cleanedWord(requiredString(object, QStringLiteral("original"))),
                       SettingsEdits::cleanedEntry(requiredString(object, QStringLiteral("with")),
                                                   SettingsEdits::LineBreaks::keep)};
}

Settings Settings::defaults()
{
    // The starting rule gets a new id at each call, so two results of defaults() never compare
    // equal, and making one of them active counts as a change.
    Settings settings;
    settings.vocabulary = {QStringLiteral("Velmorandine")};
    settings.replacements = {Replacement::make(QStringLiteral("velmo randine"), QStringLiteral("Velmorandine"))};
    return settings;
}

qint64 Settings::storedSize() const
{
    // Runs the same encoding as a save would, so the cost grows with the lists.
    return prettyJSONData(toJson()).size();
}

QJsonObject Settings::toJson() const
{
    QJsonArray rules;
    for (const Replacement& replacement : replacements)
        rules.append(replacement.toJson());
    return QJsonObject{{QStringLiteral("vocabulary"), settingsStringArray(vocabulary)},
                       {QStringLiteral("replacements"), rules},
                       {QStringLiteral("modeKeys"), settingsStringArray(modeKeys)},
                       {QStringLiteral("favoriteModelIDs"), settingsStringArray(favoriteModelIDs)}};
}

Settings Settings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw decodingError(QStringLiteral("The settings must be a JSON object"));
    const QJsonObject object = value.toObject();
    Settings settings;
    // A set, not a search of the list per word: tens of thousands of words
    // took tens of seconds of the launch that way.
    const QStringList words = optionalStringList(object, QStringLiteral("vocabulary")).value_or(QStringList());
    QSet<QString> seen;
    seen.reserve(words.size());
    settings.vocabulary.reserve(words.size());
    for (const QString& stored : words) {
        const QString word = cleanedWord(stored);
        // Compared after cleaning, so "Ada" and " Ada " are one word and the first keeps its
        // place. Case counts: "ada" stays beside "Ada".
        if (word.isEmpty() || seen.contains(word))
            continue;
        seen.insert(word);
        settings.vocabulary.append(word);
    }
    if (auto rules = optionalArray(object, QStringLiteral("replacements"))) {
        for (const QJsonValue& rule : *rules)
            settings.replacements.append(Replacement::fromJson(rule));
    }
    settings.modeKeys = optionalStringList(object, QStringLiteral("modeKeys")).value_or(QStringList());
    settings.favoriteModelIDs = optionalStringList(object, QStringLiteral("favoriteModelIDs")).value_or(QStringList());
    return settings;
}

bool Settings::addReplacement(const Replacement& replacement)
{
    const QString original = cleanedWord(replacement.original);
    const QString with =
        trimSpacesAndTabs(SettingsEdits::cleanedEntry(replacement.with, SettingsEdits::LineBreaks::keep));
    // Lengths are measured on the cleaned text, so blanks around a phrase do not count: 200 units
    // pass, 201 do not.
    if (original.isEmpty() || with.isEmpty() || original.size() > kMaxWordLength || with.size() > kMaxReplacementLength)
        return false;
    // The texts decide, not the id: a rule with a new id but the same two sides is a repeat, while
    // the same original with another replacement is a rule of its own.
    const bool exists = std::any_of(replacements.cbegin(), replacements.cend(), [&](const Replacement& rule) {
        return rule.original == original && rule.with == with;
    });
    if (exists)
        return false;
    // The caller's id is kept, so the stored rule can be found again by it.
    replacements.append(Replacement{replacement.id, original, with});
    return true;
}

namespace SettingsEdits {

QString cleanedEntry(const QString& text, LineBreaks lineBreaks)
{
    // Most text needs no cleaning and is handed back as it is, sharing its data instead of being
    // copied unit by unit.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return needsCleaning(c.unicode()); }))
        return text;
    const bool flatten = lineBreaks == LineBreaks::flatten;
    QString cleaned;
    cleaned.reserve(text.size());
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = text.at(i).unicode();
        // Works on single UTF-16 units. None of the units to clean is a surrogate, so pairs such
        // as those of emoji pass through whole.
        if (!needsCleaning(u)) {
            cleaned.append(QChar(u));
        } else if (u == u'\t') {
            cleaned.append(flatten ? QChar(u' ') : QChar(u'\t'));
        } else if (isLineBreakControl(u) || u == 0x2028 || u == 0x2029) {
            // With "a", CR, LF, "b", the skip gives "a b" when flattening and "a", LF, "b" when
            // keeping; without it there would be two spaces or an empty line.
            if (u == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
                ++i; // CR LF is one line break
            if (flatten)
                cleaned.append(QChar(u' '));
            else if (u == 0x2028 || u == 0x2029)
                cleaned.append(QChar(u)); // a separator the text asked for, not a control
            else
                cleaned.append(QChar(u'\n'));
        }
        // Any other control or invisible format character is dropped.
    }
    return cleaned;
}

bool appendVocabularyTerm(const QString& term, QStringList& list)
{
    const QString trimmed = cleanedWord(term);
    // A refusal returns false and leaves the list untouched, so the caller can skip saving.
    if (trimmed.isEmpty() || trimmed.size() > Settings::kMaxWordLength || list.contains(trimmed))
        return false;
    list.append(trimmed);
    return true;
}

bool replaceVocabularyTerm(const QString& oldTerm, const QString& newTerm, QStringList& list)
{
    const QString cleaned = cleanedWord(newTerm);
    if (cleaned.isEmpty() || cleaned == oldTerm || cleaned.size() > Settings::kMaxWordLength)
        return false;
    // The old term is looked up exactly as given, without cleaning. The new one must not be listed
    // elsewhere, or the edit would create a repeat.
    const qsizetype index = list.indexOf(oldTerm);
    if (index < 0 || list.contains(cleaned))
        return false;
    // Replaced in place, so the word keeps its position in the list.
    list[index] = cleaned;
    return true;
}

// Works on its own copy of the settings and returns it, so the caller's value stays as it was
// until the caller takes over the result.
ImportResult mergeVocabularyImport(const QStringList& words, const QList<Replacement>& replacements, Settings settings)
{
    // The same rules as appendVocabularyTerm and addReplacement, with the
    // duplicate checks in hash sets: a file of many thousand rows would
    // otherwise scan the growing lists once per row.
    ImportResult result;
    QSet<QString> known(settings.vocabulary.cbegin(), settings.vocabulary.cend());
    for (const QString& word : words) {
        const QString trimmed = cleanedWord(word);
        if (trimmed.isEmpty() || trimmed.size() > Settings::kMaxWordLength || known.contains(trimmed)) {
            ++result.skipped;
            continue;
        }
        // Accepted words join the set too, which catches repeats within the import itself: with
        // "Ada" listed, importing " Ada", "Bob", "Bob" adds one and skips two.
        known.insert(trimmed);
        settings.vocabulary.append(trimmed);
        ++result.added;
    }
    // Keyed by both sides together, matching the comparison in addReplacement.
    QSet<std::pair<QString, QString>> pairs;
    for (const Replacement& rule : std::as_const(settings.replacements))
        pairs.insert({rule.original, rule.with});
    for (const Replacement& replacement : replacements) {
        const QString original = cleanedWord(replacement.original);
        const QString with = trimSpacesAndTabs(cleanedEntry(replacement.with, LineBreaks::keep));
        if (original.isEmpty() || with.isEmpty() || original.size() > Settings::kMaxWordLength ||
            with.size() > Settings::kMaxReplacementLength || pairs.contains({original, with})) {
            ++result.skipped;
            continue;
        }
        pairs.insert({original, with});
        settings.replacements.append(Replacement{replacement.id, original, with});
        ++result.added;
    }
    // Each word and rule passed in was counted once, so added plus skipped equals the number of
    // entries given.
    result.settings = std::move(settings);
    return result;
}

} // namespace SettingsEdits

QString SettingsTextItem::id() const
{
    // The prefix sets word rows apart from rules, whose new ids are plain UUIDs. Row ids are
    // unique only as long as the vocabulary has no repeats.
    if (const auto* word = std::get_if<QString>(&value))
        return QStringLiteral("vocab-") + *word;
    return std::get<Replacement>(value).id;
}

QList<SettingsTextItem> SettingsTextItem::items(const QStringList& vocabulary, const QList<Replacement>& replacements)
{
    // Each row's key is lower-cased once, not at every comparison: a list of
    // tens of thousands of rows sorts in milliseconds.
    std::vector<std::pair<QString, SettingsTextItem>> keyed;
    keyed.reserve(size_t(vocabulary.size() + replacements.size()));
    for (const QString& word : vocabulary)
        keyed.emplace_back(word.toLower(), SettingsTextItem{word});
    for (const Replacement& replacement : replacements)
        keyed.emplace_back(replacement.original.toLower(), SettingsTextItem{replacement});
    // Only the key is compared. Words were put in first and the sort is stable, so the word "beta"
    // comes before a rule for "Beta", as both have the key "beta".
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SettingsTextItem> rows;
    rows.reserve(qsizetype(keyed.size()));
    // The keys have done their work; only the rows are moved out.
    for (auto& [key, row] : keyed)
        rows.append(std::move(row));
    return rows;
}

} // namespace velm

/*
 * Reduces transcript words to keys that can be compared across differing spellings. A single word
 * is stripped to letters and digits and looked up as a number word. A list goes through two
 * passes: the first splits words at hyphens and spells out contractions, the second adds up
 * neighbouring number words into one key. Keys from the two entry points can therefore differ for
 * the same word, so they should not be mixed in one comparison.
 */
#include "meeting/SpokenWordKeys.h"

#include <QHash>

#include <optional>

namespace velm::SpokenWordKeys {
namespace {

// Tests one UTF-16 unit at a time, so characters stored as surrogate pairs are dropped. "10,000"
// becomes "10000" and "twenty-five" becomes "twentyfive", which is why keysOf splits at hyphens
// before calling this.
QString lettersAndDigits(const QString& word)
{
    QString key;
    for (const QChar c : word.toLower())
        if (c.isLetterOrNumber())
            key.append(c);
    return key;
}

/// A word's value as a number word below a hundred; none for other words.
std::optional<qint64> smallNumber(const QString& key)
{
    static const QHash<QString, qint64> numbers{
        {QStringLiteral("zero"), 0},      {QStringLiteral("one"), 1},       {QStringLiteral("two"), 2},
        {QStringLiteral("three"), 3},     {QStringLiteral("four"), 4},      {QStringLiteral("five"), 5},
        {QStringLiteral("six"), 6},       {QStringLiteral("seven"), 7},     {QStringLiteral("eight"), 8},
        {QStringLiteral("nine"), 9},      {QStringLiteral("ten"), 10},      {QStringLiteral("eleven"), 11},
        {QStringLiteral("twelve"), 12},   {QStringLiteral("thirteen"), 13}, {QStringLiteral("fourteen"), 14},
        {QStringLiteral("fifteen"), 15},  {QStringLiteral("sixteen"), 16},  {QStringLiteral("seventeen"), 17},
        {QStringLiteral("eighteen"), 18}, {QStringLiteral("nineteen"), 19}, {QStringLiteral("twenty"), 20},
        {QStringLiteral("thirty"), 30},   {QStringLiteral("forty"), 40},    {QStringLiteral("fifty"), 50},
        {QStringLiteral("sixty"), 60},    {QStringLiteral("seventy"), 70},  {QStringLiteral("eighty"), 80},
        {QStringLiteral("ninety"), 90},
    };
    const auto it = numbers.constFind(key);
    return it == numbers.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

// Kept apart from smallNumber because these scale a number already begun; with none running,
// keysOf treats them as ordinary words.
std::optional<qint64> multiplier(const QString& key)
{
    if (key == u"hundred")
        return 100;
    if (key == u"thousand")
        return 1000;
    if (key == u"million")
        return 1000000;
    return std::nullopt;
}

/// "let's" as "let us", "don't" as "do not"; the word itself otherwise.
/// Takes the word in lower case with typographic apostrophes made plain.
QStringList spelledOut(const QString& word)
{
    // Looked up before the endings, which would cut "won't" into "wo" and "not".
    static const QHash<QString, QStringList> whole{
        {QStringLiteral("let's"), {QStringLiteral("let"), QStringLiteral("us")}},
        {QStringLiteral("won't"), {QStringLiteral("will"), QStringLiteral("not")}},
        {QStringLiteral("can't"), {QStringLiteral("can"), QStringLiteral("not")}},
        {QStringLiteral("cannot"), {QStringLiteral("can"), QStringLiteral("not")}},
        {QStringLiteral("shan't"), {QStringLiteral("shall"), QStringLiteral("not")}},
    };
    if (const auto it = whole.constFind(word); it != whole.constEnd())
        return *it;
    static const QList<std::pair<QString, QString>> endings{
        {QStringLiteral("n't"), QStringLiteral("not")},  {QStringLiteral("'m"), QStringLiteral("am")},
        {QStringLiteral("'re"), QStringLiteral("are")},  {QStringLiteral("'ve"), QStringLiteral("have")},
        {QStringLiteral("'ll"), QStringLiteral("will")}, {QStringLiteral("'d"), QStringLiteral("would")},
    };
    // The size test keeps a bare ending such as "'ll" from yielding an empty word.
    for (const auto& [ending, meaning] : endings)
        if (word.size() > ending.size() && word.endsWith(ending))
            return {word.chopped(ending.size()), meaning};
    // "'s" is "is" only after the words it follows as a verb; elsewhere it
    // is a possessive and stays part of the word.
    static const QStringList isAfter{
        QStringLiteral("it"),   QStringLiteral("that"), QStringLiteral("there"), QStringLiteral("here"),
        QStringLiteral("what"), QStringLiteral("who"),  QStringLiteral("where"), QStringLiteral("how"),
        QStringLiteral("he"),   QStringLiteral("she"),
    };
    if (word.endsWith(QStringLiteral("'s")) && isAfter.contains(word.chopped(2)))
        return {word.chopped(2), QStringLiteral("is")};
    return {word};
}

} // namespace

// "Ten," gives "10", but contractions and compounds are not taken apart: "don't" gives "dont".
QString keyOf(const QString& word)
{
    const QString key = lettersAndDigits(word);
    if (const std::optional<qint64> number = smallNumber(key))
        return QString::number(*number);
    return key;
}

// The first pass must finish before numbers are added up, since "twenty-five" and "twenty five"
// have to reach the second pass as the same two pieces.
QStringList keysOf(const QStringList& words)
{
    QStringList pieces;
    for (const QString& word : words) {
        // Letters, digits, apostrophes and hyphens: "won't," is "won't".
        QString plain;
        for (const QChar c : word.toLower()) {
            if (c.isLetterOrNumber() || c == u'-' || c == u'\'')
                plain.append(c);
            else if (c == u'\u2019')
                plain.append(u'\'');
        }
        // "twenty-five" is two number words.
        for (const QString& part : plain.split(u'-', Qt::SkipEmptyParts))
            for (const QString& piece : spelledOut(part))
                pieces.append(lettersAndDigits(piece));
    }
    QStringList keys;
    // A run of number words is one number: "ten thousand" is 10000.
    std::optional<qint64> total;
    // `total` holds the finished thousands and millions, `current` the part below them. An empty
    // `total` means no number is running, which keeps "zero" distinct from no number at all.
    qint64 current = 0;
    const auto endNumber = [&] {
        if (total)
            keys.append(QString::number(*total + current));
        total.reset();
        current = 0;
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // Pieces that were only punctuation are skipped without ending a running number.
        if (piece.isEmpty())
            continue;
        if (const std::optional<qint64> value = smallNumber(piece)) {
            // A small number joins after a round hundred or after a bare ten: 100 and "five" make
            // 105, 20 and "five" make 25. After 25, "six" fails each test and starts a new number.
            const qint64 lastTwo = current % 100;
            const bool continues = current == 0 || (current >= 100 && lastTwo == 0) ||
                                   (lastTwo >= 20 && lastTwo % 10 == 0 && *value < 10); // "twenty five"
            if (total && !continues) {
                endNumber(); // "ten twenty" is two numbers
            }
            total = total.value_or(0);
            current += *value;
            continue;
        }
        if (const std::optional<qint64> factor = multiplier(piece); factor && total) {
            // "Hundred" scales only the open group, because a thousand may still follow. In "two
            // hundred thousand five", `current` goes 2, 200, then `total` becomes 200000 and
            // `current` 0, and "five" ends it at 200005.
            if (*factor == 100) {
                current = std::max<qint64>(current, 1) * 100;
            } else {
                *total += std::max<qint64>(current, 1) * *factor;
                current = 0;
            }
            continue;
        }
        // "one hundred and five"
        if (piece == u"and" && total && i + 1 < pieces.size() && smallNumber(pieces[i + 1]))
            continue;
        // The number is written out before the word that ended it, which keeps the keys in spoken
        // order.
        endNumber();
        keys.append(piece);
    }
    // A number at the end of the list has no following word to close it.
    endNumber();
    return keys;
}

} // namespace velm::SpokenWordKeys

/*
 * Finds names in text by looking words up in a word list that is read when the first non-empty
 * word is asked about. containsName() cuts the text with wordTokens() and stops at the first token
 * isName() accepts. The list is filled only inside std::call_once, so later const calls read it
 * without a lock.
 */
#include "util/WordListNameTagger.h"

#include "util/Graphemes.h"
#include "util/Logger.h"

#include <QFile>

namespace velm {

namespace {

bool isApostrophe(QChar character)
{
    return character == u'\'' || character == u'\u2019';
}

/// The part before a contraction or possessive ending ("I'm", "Paris's"),
/// or an empty text when the word has no such ending.
QString contractionStem(const QString& word)
{
    static const QStringList endings{"s", "m", "d", "ll", "ve", "re", "t"};
    // Starts one before the last character and stops above 0, so both ending and stem hold at
    // least one character. The last apostrophe in that range decides: "rock'n'roll" gives no stem,
    // because "roll" is no ending.
    for (qsizetype i = word.size() - 2; i > 0; --i) {
        if (!isApostrophe(word[i]))
            continue;
        return endings.contains(word.sliced(i + 1).toLower()) ? word.first(i) : QString();
    }
    return {};
}

} // namespace

const NameTagger& defaultNameTagger()
{
    static const WordListNameTagger tagger;
    return tagger;
}

WordListNameTagger::WordListNameTagger(QString wordListPath) : m_path(std::move(wordListPath)) {}

void WordListNameTagger::loadOnce() const
{
    // A failed open also counts as done, so a missing list is logged once and not tried again.
    std::call_once(m_loaded, [this] {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            logErrorMessage("[NameTagger] Cannot read word list", m_path, file.errorString());
            return;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        m_words.reserve(lines.size());
        for (const QString& line : lines) {
            const QString word = line.trimmed();
            if (!word.isEmpty())
                m_words.insert(word);
        }
    });
}

QStringList WordListNameTagger::wordTokens(const QString& text)
{
    QStringList tokens;
    QString current;
    auto flush = [&] {
        // "dogs'" becomes "dogs", and a run of nothing but apostrophes yields no token.
        while (!current.isEmpty() && isApostrophe(current.back()))
            current.chop(1);
        while (!current.isEmpty() && isApostrophe(current.front()))
            current.remove(0, 1);
        if (!current.isEmpty())
            tokens.append(current);
        current.clear();
    };
    for (const QString& character : graphemes(text)) {
        if (isLetterOrNumberCharacter(character) || (character.size() == 1 && isApostrophe(character[0])))
            current += character;
        else
            flush();
    }
    // Adds the word that ends the text, which no separator follows.
    flush();
    return tokens;
}

bool WordListNameTagger::isName(const QString& word) const
{
    if (word.isEmpty())
        return false;
    loadOnce();
    const QString lower = word.toLower();
    if (m_words.contains(lower))
        return false;
    // The list holds "I'm" and "I'll" capitalised only because "I" always is;
    // such a word is a name exactly when the word it is built on is one.
    if (const QString stem = contractionStem(word); !stem.isEmpty())
        return isName(stem);
    // The first grapheme, not the first QChar, is capitalised: "pARIS" is looked up as "Paris".
    // "NASA" would become "Nasa", hence the second lookup as written.
    const auto boundaries = graphemeBoundaries(word);
    const QString capitalised = word.first(boundaries[1]).toUpper() + word.sliced(boundaries[1]).toLower();
    return m_words.contains(capitalised) || m_words.contains(word);
}

bool WordListNameTagger::containsName(const QString& text) const
{
    const QStringList tokens = wordTokens(text);
    return std::any_of(tokens.begin(), tokens.end(), [this](const QString& token) { return isName(token); });
}

} // namespace velm

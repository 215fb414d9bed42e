/*
 * Rewrites a text by fixed rules, without a model, to suit a tone and, for an email, to set
 * greeting, body and sign-off apart. draft drives it: it cuts greeting and sign-off from the body,
 * turns enumerations into bullet lists, cleans up the wording, then joins the parts with blank
 * lines. The tone is first mapped to a style, which every later step uses to choose letter case,
 * punctuation and word replacements. The order of the steps matters, since later ones remove or
 * add the commas that earlier ones read. The only shared state is constant patterns and word
 * tables, built on first use.
 */
#include "K4MiniDraft.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velm {

namespace {

using Style = K4MiniDraft::Style;

// The option makes \w, \b and \s follow Unicode, so a name such as "Zoë" matches \w as a whole.
// Ranges like [A-Z] still cover ASCII only.
QRegularExpression compiled(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// A leading "um" or "uh" is matched outside group 1 and so is dropped with the match. Greeting
// words match in any case, but a name must start with a capital, or be a group word such as
// "team", to be taken along.
const QRegularExpression& greetingPattern()
{
    static const QRegularExpression pattern = compiled(
        R"(^(?:(?i:um+|uh+)[,.]?\s+)?((?i:hi|hey|hello|hiya|dear|greetings|good (?:morning|afternoon|evening))(?:,?\s+(?:[A-Z][\w'-]*|(?i:team|everyone|all|folks|guys))(?:\s+[A-Z][\w'-]*)?)?)[,.!]?\s+)");
    return pattern;
}

// Matches only at the very end of the text, and only at its start or after punctuation, so
// "thanks" in mid-sentence is left alone. The punctuation is in a lookbehind and thus stays with
// the body. Group 1 is the closing phrase, group 2 the optional name of one or two capitalised
// words.
const QRegularExpression& signOffPattern()
{
    static const QRegularExpression pattern = compiled(
        R"((?:^|(?<=[.!?,])\s+)((?i:thanks(?: so much| again| a lot)?|thank you(?: so much| again)?|cheers|best(?: regards| wishes)?|kind regards|regards|sincerely|take care|talk soon|warmly|many thanks|all the best))[,.!]?(?:\s+([A-Z][\w'-]*(?:\s+[A-Z][\w'-]*)?))?[.!]?\s*$)");
    return pattern;
}

// Words that keep their capital where a style lowers sentence starts. Entries are lower case with
// a straight apostrophe, since they are looked up that way.
const QSet<QString>& keepWords()
{
    static const QSet<QString> words{"i", "i'm", "i'll", "i've", "i'd"};
    return words;
}

// Words whose repetition is taken as emphasis: "very very" stays, while "the the" becomes "the".
const QSet<QString>& intensifiers()
{
    static const QSet<QString> words{"very", "really", "so",  "no",    "much",  "too",
                                     "more", "far",    "way", "super", "please"};
    return words;
}

/// Replaces every match, left to right, by what `replace` makes of it.
QString replaceMatches(const QString& text, const QRegularExpression& pattern,
                       const std::function<QString(const QRegularExpressionMatch&)>& replace)
{
    QString result;
    qsizetype last = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the untouched text between the previous match and this one. Replacements go
        // straight to the result and are not scanned again.
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += replace(match);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// The length test keeps a lone "A" from counting as an acronym.
bool isAllCapitals(const QString& word)
{
    return word.size() >= 2 && word == word.toUpper();
}

bool keepsItsCapital(const QString& word)
{
    return keepWords().contains(word.toLower()) || isAllCapitals(word);
}

// A word character must come directly before the space, so "late but fine" becomes "late, but
// fine" while "late, but fine" gets no second comma.
QString addCommaBeforeButAndSo(const QString& text)
{
    static const QRegularExpression pattern = compiled(R"((?<=\w) (but|so)\b(?= \w))");
    QString result = text;
    return result.replace(pattern, QStringLiteral(", \\1"));
}

int wordCount(const QString& clause)
{
    return static_cast<int>(clause.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

/// The middle of the sorted counts, halves rounded to even, at least 1.
int medianCount(QList<int> counts)
{
    // The list must not be empty, or the index below is out of range; the caller passes at least
    // three counts. With counts 1, 1, 2, 2 the middle is 1.5, which rounds to 2.
    std::sort(counts.begin(), counts.end());
    const auto size = counts.size();
    const double middle = size % 2 ? counts[size / 2] : (counts[size / 2 - 1] + counts[size / 2]) / 2.0;
    return std::max(1, static_cast<int>(std::nearbyint(middle)));
}

// Handles one line sentence by sentence. "We need milk, eggs, bread, and butter." has the clauses
// "We need milk", "eggs", "bread" and "butter"; the later ones have one word each, so one word of
// the first is its item and "We need" is the lead-in. In semi-formal style the result is "We
// need:", a blank line, and the items "- Milk" to "- Butter".
QString formatListLine(const QString& line, Style style)
{
    static const QRegularExpression sentenceEnd = compiled(R"((?<=[.?!]) +)");
    static const QRegularExpression trailingPunctuation = compiled(R"([.?!]+$)");
    static const QRegularExpression leadingConjunction = compiled(R"(^(?:and|or)\s+)");
    QString split = line;
    split.replace(sentenceEnd, QStringLiteral("\n"));
    QStringList parts;
    for (const QString& sentence : split.split(QLatin1Char('\n'))) {
        QString stripped = sentence;
        stripped.remove(trailingPunctuation);
        QStringList clauses = stripped.split(QStringLiteral(", "));
        for (QString& clause : clauses)
            clause = clause.trimmed();
        // Splitting yields at least one clause even for an empty line, so first() and last() have
        // an element to work on.
        clauses.last().remove(leadingConjunction);
        QList<int> counts;
        // A list needs at least four clauses, each after the first having one to four words. The
        // first is not measured, because it may also hold the lead-in.
        bool isList = clauses.size() > 3;
        for (qsizetype i = 1; isList && i < clauses.size(); ++i) {
            const int count = wordCount(clauses[i]);
            isList = count >= 1 && count <= 4;
            counts.append(count);
        }
        if (!isList) {
            // The original sentence is used here, not the stripped one, so it keeps its end mark.
            // The space replaces the one lost in the split; the final trim removes a surplus one.
            parts.append(sentence + QLatin1Char(' '));
            continue;
        }
        // The typical length of the other items tells how many words at the end of the first
        // clause form its item.
        const int k = medianCount(counts);
        const QStringList words = clauses.first().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const qsizetype leadLength = std::max<qsizetype>(0, words.size() - k);
        const QString leadIn = words.mid(0, leadLength).join(QLatin1Char(' '));
        clauses.first() = words.mid(leadLength).join(QLatin1Char(' '));
        // The first clause was all item, so the sentence before becomes the lead-in: "Buy these. "
        // turns into "Buy these:".
        if (leadIn.isEmpty() && !parts.isEmpty()) {
            QString previous = parts.takeLast();
            while (!previous.isEmpty() && previous.back().isSpace())
                previous.chop(1);
            while (previous.endsWith(QLatin1Char('.')))
                previous.chop(1);
            parts.append(previous + QStringLiteral(":\n\n"));
        }
        QStringList items;
        for (const QString& clause : clauses)
            items.append(QStringLiteral("- ") + K4MiniDraft::applyStyleCase(clause, style));
        parts.append((leadIn.isEmpty() ? QString() : leadIn + QStringLiteral(":\n\n")) + items.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n"));
    }
    return parts.join(QString()).trimmed();
}

} // namespace

// No tone counts as semi-formal, and balanced shares the semi-casual style. The return after the
// switch covers a value outside the listed tones.
K4MiniDraft::Style K4MiniDraft::styleFor(std::optional<Tone> tone)
{
    if (!tone)
        return Style::semiFormal;
    switch (*tone) {
    case Tone::casual: return Style::casual;
    case Tone::semiCasual:
    case Tone::balanced: return Style::semiCasual;
    case Tone::semiFormal: return Style::semiFormal;
    case Tone::formal: return Style::formal;
    }
    return Style::semiFormal;
}

QString K4MiniDraft::draft(const QString& text, std::optional<Tone> tone, bool isEmail)
{
    const Style style = styleFor(tone);
    QString body = text.trimmed();
    // The patterns and word tables know only the straight apostrophe, so this must come before any
    // matching.
    body.replace(QChar(0x2019), QLatin1Char('\''));
    QString greeting, signOff;
    if (isEmail) {
        const QRegularExpressionMatch hello = greetingPattern().match(body);
        if (hello.hasMatch()) {
            // Inner commas go and one is put at the end: "um, hey Sam, lunch works" gives "Hey
            // Sam," in semi-formal style and leaves "lunch works" as the body.
            greeting = applyStyleCase(hello.captured(1).remove(QLatin1Char(',')), style) + QLatin1Char(',');
            body = body.mid(hello.capturedEnd());
        }
        const QRegularExpressionMatch closing = signOffPattern().match(body);
        if (closing.hasMatch()) {
            signOff = applyStyleCase(closing.captured(1), style) + QLatin1Char(',');
            // The start is -1 when no name was matched. "See you. Thanks, Anna" gives "Thanks,"
            // with "Anna" on the next line, and the body "See you."
            if (closing.capturedStart(2) >= 0) {
                const QString name = closing.captured(2);
                signOff += QLatin1Char('\n') + (style == Style::casual ? name.toLower() : name);
            }
            body = body.left(closing.capturedStart());
        }
    }
    body = body.trimmed();
    // Lists come first because they are recognised by their commas, which the casual style deletes
    // and the more formal ones add to.
    if (!body.isEmpty())
        body = normalize(formatLists(body, style), style);
    if (!isEmail)
        return body;
    QStringList parts;
    for (const QString& part : {greeting, body, signOff})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral("\n\n"));
}

// Each line is judged alone, so an enumeration that runs over a line break is not seen as one
// list.
QString K4MiniDraft::formatLists(const QString& text, Style style)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = formatListLine(line, style);
    return lines.join(QLatin1Char('\n'));
}

// The cleanup common to all styles comes first, then the rules of the one style.
QString K4MiniDraft::normalize(const QString& text, Style style)
{
    static const QRegularExpression fillers = compiled(R"((?i)\s+\b(?:um+|uh+|uhm|erm|er|hmm+|mm+)\b,?(?=\s|$))");
    static const QRegularExpression repeated = compiled(R"((?i)\b([A-Za-z']+)(?:,?\s+\1\b)+)");
    static const QRegularExpression sentenceStart = compiled(R"((^|[.?!]\s+|\n+)([A-Z])([\w']*))");
    // Drops commas except between two digits, so "1,000" survives, and apostrophes inside words,
    // so "don't" becomes "dont".
    static const QRegularExpression casualMarks = compiled(R"((?<!\d),|,(?!\d)|(?<=\w)'(?=\w))");
    static const QRegularExpression joiningAnd = compiled(R"((?<=\w) and (?=(?:I|we|he|she|they|it|you|there)\b))");

    QString result = text.trimmed();
    // Fillers go before repeats are looked for, so "the um the" first becomes "the the" and then
    // "the". The space before a filler goes with it, which leaves no double space.
    result.remove(fillers);
    result = replaceMatches(result, repeated, [](const QRegularExpressionMatch& match) {
        return intensifiers().contains(match.captured(1).toLower()) ? match.captured(0) : match.captured(1);
    });
    switch (style) {
    case Style::semiCasual:
        result = replaceMatches(result, sentenceStart, [](const QRegularExpressionMatch& match) {
            if (keepsItsCapital(match.captured(2) + match.captured(3)))
                return match.captured(0);
            return match.captured(1) + match.captured(2).toLower() + match.captured(3);
        });
        return addCommaBeforeButAndSo(result);
    case Style::casual: return result.toLower().remove(casualMarks);
    case Style::semiFormal:
    case Style::formal:
        result = addCommaBeforeButAndSo(result);
        result.replace(joiningAnd, QStringLiteral(", and "));
        // This table must come before the contractions: in formal style "dunno" becomes "don't
        // know" here and "do not know" in the next step.
        result = replaceWords(result, informalWords());
        if (style == Style::formal)
            result = replaceWords(result, contractions());
        // Adds a full stop only after a word, a closing bracket or a quote, so a text that ends in
        // "?" or ":" gets none.
        if (!result.isEmpty()) {
            const QChar last = result.back();
            if (last.isLetterOrNumber() || last == QLatin1Char('_') || last == QLatin1Char(')') ||
                last == QLatin1Char('"'))
                result += QLatin1Char('.');
        }
        return result;
    }
    return result;
}

// Used for greetings, sign-off phrases and list items. Casual lowers the whole text, while the
// other styles change at most the first letter.
QString K4MiniDraft::applyStyleCase(const QString& text, Style style)
{
    if (text.isEmpty())
        return text;
    switch (style) {
    case Style::casual: return text.toLower();
    case Style::semiCasual: {
        qsizetype end = 0;
        while (end < text.size() &&
               (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_') || text[end] == QLatin1Char('\'')))
            ++end;
        if (keepsItsCapital(text.left(end)))
            return text;
        return text.left(1).toLower() + text.mid(1);
    }
    case Style::semiFormal:
    case Style::formal: return text.left(1).toUpper() + text.mid(1);
    }
    return text;
}

// Compares whole runs of letters and apostrophes in lower case, so table keys must be lower case.
// A capital carries over: "Gonna" becomes "Going to". Words not in the table are returned
// unchanged.
QString K4MiniDraft::replaceWords(const QString& text, const WordTable& table)
{
    static const QRegularExpression word = compiled(R"([A-Za-z']+)");
    return replaceMatches(text, word, [&table](const QRegularExpressionMatch& match) {
        const QString found = match.captured(0);
        const QString key = found.toLower();
        for (const auto& [from, to] : table)
            if (from == key)
                return found.front().isUpper() ? to.left(1).toUpper() + to.mid(1) : to;
        return found;
    });
}

const K4MiniDraft::WordTable& K4MiniDraft::informalWords()
{
    static const WordTable table{{"gonna", "going to"},  {"wanna", "want to"}, {"gotta", "got to"},
                                 {"gimme", "give me"},   {"lemme", "let me"},  {"kinda", "kind of"},
                                 {"sorta", "sort of"},   {"outta", "out of"},  {"lotta", "lot of"},
                                 {"dunno", "don't know"}};
    return table;
}

const K4MiniDraft::WordTable& K4MiniDraft::contractions()
{
    static const WordTable table{
        {"don't", "do not"},       {"doesn't", "does not"},   {"didn't", "did not"},       {"can't", "cannot"},
        {"won't", "will not"},     {"isn't", "is not"},       {"aren't", "are not"},       {"wasn't", "was not"},
        {"weren't", "were not"},   {"haven't", "have not"},   {"hasn't", "has not"},       {"hadn't", "had not"},
        {"couldn't", "could not"}, {"wouldn't", "would not"}, {"shouldn't", "should not"}, {"i'm", "I am"},
        {"you're", "you are"},     {"we're", "we are"},       {"they're", "they are"},     {"i'll", "I will"},
        {"you'll", "you will"},    {"we'll", "we will"},      {"they'll", "they will"},    {"it'll", "it will"},
        {"that'll", "that will"},  {"i've", "I have"},        {"you've", "you have"},      {"we've", "we have"},
        {"they've", "they have"},  {"let's", "let us"},       {"it's", "it is"},           {"that's", "that is"},
        {"there's", "there is"},   {"what's", "what is"},     {"here's", "here is"},       {"who's", "who is"}};
    return table;
}

} // namespace velm

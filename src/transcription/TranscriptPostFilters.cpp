/*
 * Cleans a finished transcript in a fixed sequence of steps. apply() drops known phantom phrases
 * and sound descriptions, optionally turns spoken punctuation into marks, runs the formatter if
 * there is one and ends with the user's replacements. Each step works on the text the one before
 * it left, so their order shapes the result. The helpers keep no state between calls beyond
 * constant tables and patterns.
 */
#include "transcription/TranscriptPostFilters.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace velm {
namespace {

// The category takes in the no-break space and other Unicode spaces but not line breaks, so
// trimming with this test keeps line breaks at the ends.
bool isSpaceOrTab(QChar ch)
{
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString trimmedSpaceCharacter(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Words that mark a bracketed part as a description of sound, as speech
// models write them for music, noise and silence.
const QSet<QString>& soundWords()
{
    // Entries are lower case, so text must be lower-cased before a lookup.
    static const QSet<QString> words = {
        QStringLiteral("music"),      QStringLiteral("musical"),     QStringLiteral("applause"),
        QStringLiteral("applauding"), QStringLiteral("laughs"),      QStringLiteral("laughing"),
        QStringLiteral("laughter"),   QStringLiteral("laugh"),       QStringLiteral("chuckles"),
        QStringLiteral("chuckling"),  QStringLiteral("giggles"),     QStringLiteral("coughs"),
        QStringLiteral("coughing"),   QStringLiteral("cough"),       QStringLiteral("sighs"),
        QStringLiteral("sigh"),       QStringLiteral("sniffs"),      QStringLiteral("sneezes"),
        QStringLiteral("noise"),      QStringLiteral("noises"),      QStringLiteral("silence"),
        QStringLiteral("silent"),     QStringLiteral("inaudible"),   QStringLiteral("unintelligible"),
        QStringLiteral("indistinct"), QStringLiteral("crosstalk"),   QStringLiteral("static"),
        QStringLiteral("beep"),       QStringLiteral("beeping"),     QStringLiteral("beeps"),
        QStringLiteral("clapping"),   QStringLiteral("claps"),       QStringLiteral("breathing"),
        QStringLiteral("breathes"),   QStringLiteral("breath"),      QStringLiteral("gasps"),
        QStringLiteral("groans"),     QStringLiteral("mumbles"),     QStringLiteral("mumbling"),
        QStringLiteral("humming"),    QStringLiteral("hums"),        QStringLiteral("whistling"),
        QStringLiteral("typing"),     QStringLiteral("clicking"),    QStringLiteral("footsteps"),
        QStringLiteral("ringing"),    QStringLiteral("rings"),       QStringLiteral("cheering"),
        QStringLiteral("cheers"),     QStringLiteral("crowd"),       QStringLiteral("sound"),
        QStringLiteral("sounds"),     QStringLiteral("blank_audio"), QStringLiteral("no_speech"),
        QStringLiteral("speaking"),   QStringLiteral("foreign"),     QStringLiteral("wind"),
        QStringLiteral("rain"),       QStringLiteral("thunder"),     QStringLiteral("birds"),
        QStringLiteral("chirping"),   QStringLiteral("engine"),      QStringLiteral("phone"),
    };
    return words;
}

// Decides whether the text between a pair of delimiters describes sound rather than speech. Empty
// or blank content counts as a description, so "[]" and "( )" are removed too.
bool isSoundDescription(const QString& inner)
{
    static const QRegularExpression tag(QStringLiteral("^\\s*[A-Z][A-Z_]*\\s*$"));
    // The underscore is a word character here, so "blank_audio" stays one word and can match its
    // entry.
    static const QRegularExpression splitter(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = inner.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Upper-case markers such as BLANK_AUDIO or MUSIC.
    if (tag.match(trimmed).hasMatch() &&
        (trimmed.contains(QLatin1Char('_')) || soundWords().contains(trimmed.toLower())))
        return true;
    const QStringList words = trimmed.toLower().split(splitter, Qt::SkipEmptyParts);
    // A longer aside is taken for speech even if it names a sound: "(music playing softly)" goes,
    // while "(he said the music was far too loud)" has eight words and stays.
    constexpr qsizetype kLongestDescription = 6;
    if (words.isEmpty() || words.size() > kLongestDescription)
        return false;
    // One sound word is enough, whatever stands beside it, as in "upbeat music playing".
    for (const QString& word : words) {
        if (soundWords().contains(word))
            return true;
    }
    return false;
}

// Copies the text between the removed matches. The pattern must capture the inner text as group 1,
// while the whole match, delimiters included, is what gets cut.
QString removeDescriptions(const QString& text, const QRegularExpression& pattern)
{
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // `last` does not move for a match that is kept, so the next copy includes it with its
        // delimiters.
        if (!isSoundDescription(match.captured(1)))
            continue;
        result += text.mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

bool isWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber();
}

} // namespace

namespace TranscriptPostFilters {

// apply() compares these with the whole trimmed transcript, case included, so a phrase within
// longer text stays.
const QStringList& commonHallucinations()
{
    static const QStringList phrases = {
        QStringLiteral("Subtitles by the Amara.org community"),
        QStringLiteral("Subtitles made by the community of Amara.org"),
        QStringLiteral("Transcription by CastingWords"),
        QStringLiteral("Captions by GetTranscribed.com"),
        QStringLiteral("For more information, visit www.fema.gov"),
        QStringLiteral("For more information visit www.beadaholique.com"),
        QStringLiteral("www.mooji.org"),
    };
    return phrases;
}

QString removeSoundDescriptions(const QString& text)
{
    // The shortest match is taken, so "[music] Hi [noise]" gives two matches and keeps "Hi". The
    // dot does not match a line feed, so a bracketed part that spans lines stays.
    static const QRegularExpression square(QStringLiteral("\\[(.*?)\\]"));
    static const QRegularExpression round(QStringLiteral("\\((.*?)\\)"));
    static const QRegularExpression asterisks(QStringLiteral("\\*(.*?)\\*"));
    static const QRegularExpression leadingDash(QStringLiteral("^- "));
    QString result = removeDescriptions(text, square);
    result = removeDescriptions(result, round);
    result = removeDescriptions(result, asterisks);
    // Runs after the descriptions are gone, because removing one can bring a dash to the front:
    // "(laughs)- Yes" becomes "- Yes" and then "Yes".
    result.remove(leadingDash);
    return result;
}

QString applyLiteralPunctuation(const QString& text)
{
    // The recogniser's own sentence punctuation goes first, so that spoken
    // words alone decide; marks between two letters or digits are part of a
    // number, address or abbreviation and stay.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool sentenceMark = ch == QLatin1Char(',') || ch == QLatin1Char('.') || ch == QLatin1Char(';') ||
                                  ch == QLatin1Char('?') || ch == QLatin1Char('!');
        if (sentenceMark) {
            // "3.14" keeps its point, while "Hello, world." loses both marks. A mark at either end
            // of the text has no neighbour on one side and is dropped.
            const bool inside =
                i > 0 && i + 1 < text.size() && isWordCharacter(text[i - 1]) && isWordCharacter(text[i + 1]);
            if (!inside)
                continue;
        }
        result.append(ch);
    }
    struct Rule {
        QRegularExpression pattern;
        QString replacement;
    };
    // The rules run in this order, each on the result of the last. A pattern also takes the space
    // before the spoken word, so "hello comma world" becomes "hello, world". The line break rule
    // takes one space after it as well: "one new line two" leaves no spaces around the break.
    static const std::array<Rule, 8> rules = {{
        {QRegularExpression(QStringLiteral("[ ]?[pP]eriod[.,]?")), QStringLiteral(".")},
        {QRegularExpression(QStringLiteral("[ ]?[sS]emi[- ]?colon[.,]?")), QStringLiteral(";")},
        {QRegularExpression(QStringLiteral("[ ]?[sS]lash[.,]?")), QStringLiteral("/")},
        {QRegularExpression(QStringLiteral("[, ]?[cC]omma[.,]?")), QStringLiteral(",")},
        {QRegularExpression(QStringLiteral("[ ]?[nN]ew[- ]?line[., ]?")), QStringLiteral("\n")},
        {QRegularExpression(QStringLiteral("[ ]?[qQ]uestion[- ]?[mM]ark[.,?]?")), QStringLiteral("?")},
        {QRegularExpression(QStringLiteral("[ ]?[eE]xclamation[- ]?[mM]ark[.,!]?")), QStringLiteral("!")},
        {QRegularExpression(QStringLiteral("[ ]?[dD]ash[-.,!]?")), QStringLiteral("-")},
    }};
    for (const Rule& rule : rules)
        result.replace(rule.pattern, rule.replacement);
    return result;
}

// Splits the mode's language into a code and a spelling flag: "en-UK" becomes "en" with British
// spelling, "zh-TW" becomes "zh", and "auto" leaves the code unset. Other values pass through
// unchanged.
FormatterRequest formatterRequest(const QString& modeLanguage)
{
    FormatterRequest request;
    request.britishSpelling = modeLanguage == QLatin1String("en-UK");
    if (modeLanguage == QLatin1String("auto"))
        request.languageCode = std::nullopt;
    else if (modeLanguage == QLatin1String("zh-TW"))
        request.languageCode = QStringLiteral("zh");
    else if (modeLanguage == QLatin1String("en-UK"))
        request.languageCode = QStringLiteral("en");
    else
        request.languageCode = modeLanguage;
    return request;
}

QString apply(const QString& input, const PostFilterOptions& options, const TranscriptFormatter& formatter)
{
    // Trimmed first, since the phrase list is matched against the whole text and a stray space
    // would prevent a match.
    QString text = trimmedSpacesAndTabs(input);
    if (commonHallucinations().contains(text))
        text.clear();
    // The second trim takes away spaces left at the ends by a removed description: "[music] Hello"
    // becomes " Hello" and then "Hello".
    text = trimmedSpaceCharacter(removeSoundDescriptions(text));
    if (options.literalPunctuation)
        text = applyLiteralPunctuation(text);
    // The formatter is optional and is not called for an empty text.
    if (!text.isEmpty() && formatter)
        text = formatter(text, formatterRequest(options.modeLanguage));
    // Runs last, so the formatter cannot alter what the user's replacements put in.
    return applyReplacements(options.replacements, text);
}

} // namespace TranscriptPostFilters

// Rules apply in list order, each to the result of those before: with "a" to "b" followed by "b"
// to "c", an "a" ends up as "c". Case is ignored, and the word boundaries keep a rule for "cat"
// from touching "category".
QString applyReplacements(const QList<Replacement>& replacements, const QString& text)
{
    QString result = text;
    for (const Replacement& rule : replacements) {
        // An empty original would leave a pattern of bare word boundaries, which would insert the
        // replacement at both ends of every word.
        if (rule.original.isEmpty())
            continue;
        // Escaping makes characters such as a dot in the original match only themselves.
        const QRegularExpression pattern(
            QStringLiteral("\\b") + QRegularExpression::escape(rule.original) + QStringLiteral("\\b"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        // The pattern has no capture groups, so the replacement text has no
        // back-references and goes in literally.
        result.replace(pattern, rule.with);
    }
    return result;
}

} // namespace velm

/*
 * Cuts Japanese text into character ranges and decides whether an edit looks like a corrected
 * mishearing or misspelling of the same word. evaluateCorrection runs from cheap to costly: it
 * compares written forms, then scripts, and only then asks the tokenizer for readings, which it
 * compares by edit distance, without voicing marks and with long vowels unified. An empty verdict
 * rejects the edit, and false accepts it for the vocabulary only. The order matters, since the
 * early rejections cover pairs that the later reading tests could accept.
 */
#include "vocabulary/JapaneseCorrectionStrategy.h"

#include "vocabulary/CaptureLog.h"
#include "vocabulary/JapaneseTokenizer.h"

namespace velm {

namespace {

// A percentage, inclusive: two readings of 10 characters with one substitution score (20 - 1) *
// 100 / 20 = 95 and pass.
constexpr int acceptedSimilarity = 95;
const QString longVowelMark = QStringLiteral("\u30FC");
// A private-use code point, so it does not collide with kana in the readings being compared.
const QChar longVowelStandIn(0xE000);

bool isORowKana(QStringView character)
{
    static const QString oRow = QStringLiteral("おこそとのほもよろをごぞどぼぽょ");
    return character.size() == 1 && oRow.contains(character.front());
}

bool isERowKana(QStringView character)
{
    static const QString eRow = QStringLiteral("えけせてねへめれげぜでべぺ");
    return character.size() == 1 && eRow.contains(character.front());
}

// Works on whole scalars because some of the ideograph ranges tested lie above U+FFFF, where a
// single QChar holds only half a character.
template <typename Test> bool anyScalar(const QString& text, Test test)
{
    for (char32_t scalar : text.toUcs4()) {
        if (test(scalar))
            return true;
    }
    return false;
}

} // namespace

JapaneseCorrectionStrategy::JapaneseCorrectionStrategy(JapaneseTokenizer& tokenizer) : m_tokenizer(tokenizer) {}

QList<CharacterRange> JapaneseCorrectionStrategy::wordRanges(const GraphemeText& text) const
{
    QList<CharacterRange> ranges;
    if (text.isEmpty())
        return ranges;
    for (const auto& token : m_tokenizer.tokenize(text.text())) {
        // Offsets past the text are dropped before the lookup. A token edge inside a
        // user-perceived character maps to -1 and drops that token as well, so the result may have
        // holes.
        if (token.end > text.text().size())
            continue;
        const qsizetype start = text.positionOfUtf16Offset(token.start);
        const qsizetype end = text.positionOfUtf16Offset(token.end);
        if (start < 0 || end < 0)
            continue;
        ranges.append({start, end});
    }
    return ranges;
}

QString JapaneseCorrectionStrategy::normalizedKana(const QString& text)
{
    // NFKC has to come first: it joins half-width "ｶﾞ" into "ガ", which the transliterator then
    // turns into "が".
    return katakanaToHiragana(text.normalized(QString::NormalizationForm_KC)).toLower();
}

QString JapaneseCorrectionStrategy::kanaReading(const QString& text) const
{
    if (text.isEmpty())
        return text;
    QString reading;
    // A token without a reading adds nothing, so in mixed text only the tokens with readings are
    // represented.
    for (const auto& token : m_tokenizer.tokenize(text))
        reading += token.reading;
    return reading.isEmpty() ? text : reading;
}

int JapaneseCorrectionStrategy::readingSimilarity(const QString& first, const QString& second)
{
    const qsizetype total = GraphemeText(first).size() + GraphemeText(second).size();
    if (total == 0)
        return 100;
    // The distance is at most the longer length, so the result stays within 0 and 100. It is
    // divided by both lengths together: "かき" against "かぎ" gives (4 - 1) * 100 / 4 = 75.
    return int((total - editDistance(first, second)) * 100 / total);
}

bool JapaneseCorrectionStrategy::hasLatinLetter(const QString& text)
{
    return anyScalar(text, [](char32_t c) {
        return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F);
    });
}

bool JapaneseCorrectionStrategy::hasJapaneseScript(const QString& text)
{
    return anyScalar(text, [](char32_t c) {
        return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
               (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2A6DF) ||
               (c >= 0x2A700 && c <= 0x2EBEF);
    });
}

QString JapaneseCorrectionStrategy::withoutVoicing(const QString& text)
{
    // NFD splits "が" into "か" plus U+3099 and "ぱ" into "は" plus U+309A, so removing the two marks
    // leaves the base kana. The result stays decomposed and is meant for comparison with another
    // such result.
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    decomposed.remove(QChar(0x3099));
    decomposed.remove(QChar(0x309A));
    return decomposed;
}

QString JapaneseCorrectionStrategy::longVowelForm(const QString& text)
{
    const GraphemeText characters(text);
    QString form;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString& current = characters.at(i);
        const QString next = i + 1 < characters.size() ? characters.at(i + 1) : QString();
        const bool longO = isORowKana(current) && (next == u"う" || next == u"お");
        const bool longE = isERowKana(current) && (next == u"い" || next == u"え");
        form += current;
        if (longO || longE) {
            form += longVowelStandIn;
            ++i;
        }
    }
    return form;
}

CorrectionVerdict JapaneseCorrectionStrategy::evaluateCorrection(const QString& original,
                                                                 const QString& corrected) const
{
    const QString& o = original;
    const QString& c = corrected;
    if (normalizedKana(o) == normalizedKana(c)) {
        captureLog(QStringLiteral("reject: '%1' -> '%2' is a width/script-form-only change").arg(o, c));
        return std::nullopt;
    }
    // Must precede the similarity test: once the two readings total 20 characters, a single
    // missing mark would still score 95 and be accepted.
    if ((c.endsWith(longVowelMark) && c.chopped(1) == o) || (o.endsWith(longVowelMark) && o.chopped(1) == c)) {
        captureLog(QStringLiteral("reject: '%1' -> '%2' differs only by a trailing long vowel mark").arg(o, c));
        return std::nullopt;
    }
    // Both sides must be purely one script; a mixed word such as "Tシャツ" goes on to the reading
    // tests. A full switch, such as "Tokyo" to "東京", is accepted without comparing readings.
    const bool latinToJapanese =
        hasLatinLetter(o) && !hasJapaneseScript(o) && hasJapaneseScript(c) && !hasLatinLetter(c);
    const bool japaneseToLatin =
        hasLatinLetter(c) && !hasJapaneseScript(c) && hasJapaneseScript(o) && !hasLatinLetter(o);
    if (latinToJapanese || japaneseToLatin) {
        captureLog(QStringLiteral("detected correction: '%1' -> '%2' (script switch, vocab only)").arg(o, c));
        return false;
    }
    // Homophones meet here: "機会" and "機械" both read "きかい" and score 100.
    const QString readingO = normalizedKana(kanaReading(o));
    const QString readingC = normalizedKana(kanaReading(c));
    const int similarity = readingSimilarity(readingO, readingC);
    if (similarity >= acceptedSimilarity) {
        captureLog(QStringLiteral("detected correction: '%1' -> '%2' (reading similarity %3, vocab only)")
                       .arg(o, c, QString::number(similarity)));
        return false;
    }
    // Short words need this and the next test, as one differing kana already puts them below the
    // threshold: "かき" and "かぎ" score 75 but match once voicing is removed.
    if (withoutVoicing(readingO) == withoutVoicing(readingC)) {
        captureLog(QStringLiteral("detected correction: '%1' -> '%2' (voicing only, vocab only)").arg(o, c));
        return false;
    }
    if (longVowelForm(readingO) == longVowelForm(readingC)) {
        captureLog(
            QStringLiteral("detected correction: '%1' -> '%2' (long vowel notation only, vocab only)").arg(o, c));
        return false;
    }
    captureLog(
        QStringLiteral("reject: '%1' -> '%2' reading similarity %3 < 95").arg(o, c, QString::number(similarity)));
    return std::nullopt;
}

CorrectionVerdict JapaneseCorrectionStrategy::evaluateMerge(const QString&, const QString&) const
{
    return std::nullopt;
}

} // namespace velm

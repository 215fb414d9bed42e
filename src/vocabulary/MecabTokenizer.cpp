/*
 * Turns MeCab's byte-based node list into touching UTF-16 tokens and converts katakana readings to
 * hiragana through ICU. The constructor creates the tagger that tokenize uses and the destructor
 * frees; without one, tokenize returns an empty list.
 */
#include "vocabulary/MecabTokenizer.h"

#include "vocabulary/CaptureLog.h"

#include "vocabulary/MecabLibrary.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace velm {

namespace {
// IPADIC features: part of speech (4), conjugation (2), base form, reading, pronunciation.
constexpr int readingField = 7;
} // namespace

QString katakanaToHiragana(const QString& text)
{
    // Creating the transliterator parses rules: once per thread.
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(
            icu::Transliterator::createInstance("Katakana-Hiragana", UTRANS_FORWARD, status));
        // A failed creation leaves this thread with a null pointer, and the text is then returned
        // unchanged.
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    if (!transliterator || text.isEmpty())
        return text;
    icu::UnicodeString converted(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(converted);
    return QString(reinterpret_cast<const QChar*>(converted.getBuffer()), converted.length());
}

MecabTokenizer::MecabTokenizer() : m_mecab(MecabLibrary::get().mecab_new2(""))
{
    if (!m_mecab)
        captureLog(QStringLiteral("Japanese tokenizer unavailable: ") +
                   QString::fromUtf8(MecabLibrary::get().mecab_strerror(nullptr)));
}

MecabTokenizer::~MecabTokenizer()
{
    if (m_mecab)
        MecabLibrary::get().mecab_destroy(m_mecab);
}

QList<JapaneseToken> MecabTokenizer::tokenize(const QString& text)
{
    QList<JapaneseToken> tokens;
    if (!m_mecab || text.isEmpty())
        return tokens;
    const QByteArray utf8 = text.toUtf8();
    // The nodes' surfaces point into `utf8`, so that buffer must outlive the loop; the nodes
    // belong to the tagger and last until its next parse.
    const mecab_node_t* node = MecabLibrary::get().mecab_sparse_tonode2(m_mecab, utf8.constData(), size_t(utf8.size()));
    qsizetype byteEnd = 0;
    qsizetype utf16End = 0;
    const auto utf16Length = [&](qsizetype fromByte, qsizetype toByte) {
        return QString::fromUtf8(utf8.constData() + fromByte, toByte - fromByte).size();
    };
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE || node->length == 0)
            continue;
        const qsizetype byteStart = node->surface - utf8.constData();
        if (byteStart < byteEnd || byteStart + node->length > utf8.size())
            continue;
        // In "東京 駅" the first token ends at byte 6 and the next starts at byte 7, so the space
        // becomes token 2 to 3 and "駅" becomes 3 to 4.
        if (byteStart > byteEnd) {
            const qsizetype gapEnd = utf16End + utf16Length(byteEnd, byteStart);
            tokens.append({utf16End, gapEnd, {}});
            utf16End = gapEnd;
        }
        const qsizetype tokenEnd = utf16End + utf16Length(byteStart, byteStart + node->length);
        const QStringList features = QString::fromUtf8(node->feature).split(u',');
        // Words unknown to the dictionary can have fewer fields, hence the size check; "*" marks
        // an empty field.
        QString reading = features.size() > readingField ? features[readingField] : QString();
        if (reading == u"*")
            reading.clear();
        tokens.append({utf16End, tokenEnd, katakanaToHiragana(reading)});
        utf16End = tokenEnd;
        byteEnd = byteStart + node->length;
    }
    // Text after the last node, or the whole text if no node was used, becomes a final token
    // without a reading.
    if (byteEnd < utf8.size())
        tokens.append({utf16End, text.size(), {}});
    return tokens;
}

} // namespace velm

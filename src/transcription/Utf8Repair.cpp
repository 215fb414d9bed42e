#include "transcription/Utf8Repair.h"

namespace velm {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The range the second byte of a sequence may take, by lead byte (Table 3-7,
// well-formed UTF-8 byte sequences); later bytes are always 80..BF.
bool secondByteFits(unsigned char lead, unsigned char byte)
{
    switch (lead) {
    case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
    case 0xED: return byte >= 0x80 && byte <= 0x9F;
    case 0xF0: return byte >= 0x90 && byte <= 0xBF;
    case 0xF4: return byte >= 0x80 && byte <= 0x8F;
    default: return byte >= 0x80 && byte <= 0xBF;
    }
}

int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0; // C0, C1, F5..FF and continuation bytes never start a character.
}

} // namespace

QString decodeUtf8Repairing(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        const int length = sequenceLength(lead);
        if (length == 1) {
            text.append(QChar(lead));
            ++i;
            continue;
        }
        if (length == 0) {
            text.append(QChar(kReplacement));
            ++i;
            continue;
        }
        // Consume as many bytes as still form a valid prefix; a broken
        // sequence is one replacement for that prefix.
        char32_t code = lead & (0xFF >> (length + 1));
        int taken = 1;
        while (taken < length && i + taken < size) {
            const unsigned char byte = data[i + taken];
            const bool fits = taken == 1 ? secondByteFits(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
            if (!fits)
                break;
            code = (code << 6) | (byte & 0x3F);
            ++taken;
        }
        if (taken == length)
            text.append(QString::fromUcs4(&code, 1));
        else
            text.append(QChar(kReplacement));
        i += taken;
    }
    return text;
}

} // namespace velm

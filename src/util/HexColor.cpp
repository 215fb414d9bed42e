/*
 * Reads a colour in three steps: trim both ends, scan what is left into one number, then split
 * that number by the count of trimmed characters. The count picks the layout, so leading zeros
 * matter: "00F" is blue, while "F" is black.
 */
#include "util/HexColor.h"

namespace velm {

namespace {

bool isAlphanumeric(QChar c)
{
    return c.isLetterOrNumber();
}

/// The leading hexadecimal digits as a 64-bit number, as a scanner reads
/// them: it stops at the first other character; nothing readable is 0.
quint64 scanHex(QStringView digits)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give
        // a wrong value; hence the ASCII test.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0)
            break;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(QStringView hex)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    while (begin < end && !isAlphanumeric(hex[begin]))
        ++begin;
    while (end > begin && !isAlphanumeric(hex[end - 1]))
        --end;
    const QStringView digits = hex.sliced(begin, end - begin);
    const quint64 value = scanHex(digits);

    // These values stand for lengths without a case below.
    int red = 0, green = 0, blue = 0, alpha = 255;
    switch (digits.size()) {
    case 8:
        red = int(value >> 24 & 0xFF);
        green = int(value >> 16 & 0xFF);
        blue = int(value >> 8 & 0xFF);
        alpha = int(value & 0xFF);
        break;
    case 6:
        red = int(value >> 16 & 0xFF);
        green = int(value >> 8 & 0xFF);
        blue = int(value & 0xFF);
        break;
    case 3:
        // Times 17 doubles the hex digit: 8 becomes 136, which is 0x88, and F becomes 255.
        red = int((value >> 8 & 0xF) * 17);
        green = int((value >> 4 & 0xF) * 17);
        blue = int((value & 0xF) * 17);
        break;
    default: break;
    }
    return QColor::fromRgb(red, green, blue, alpha);
}

} // namespace velm

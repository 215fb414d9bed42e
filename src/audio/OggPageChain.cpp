/*
 * Checks raw bytes for whole Ogg pages and finds the last one in a file. parse validates a single
 * page and reads its header fields, continues compares two parsed pages, and tailOf reads the end
 * of a file and runs parse at every candidate it meets there. Nothing is kept between calls.
 */
#include "audio/OggPageChain.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace velm {

namespace {

constexpr qint64 kHeaderBytes = 27;

// Starts at the last, most significant byte: 34 12 gives 0x12, then 0x1234.
quint64 littleEndian(const char* bytes, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

} // namespace

std::optional<OggPageChain::Page> OggPageChain::parse(const QByteArray& bytes, qint64* needed)
{
    if (needed)
        *needed = 0;
    const qint64 size = bytes.size();
    const char* data = bytes.constData();
    // Compares only the bytes present, so "Og" or an empty input counts as a page cut off and asks
    // for 27 bytes, while a mismatch leaves `needed` at 0.
    if (std::memcmp(data, "OggS", std::size_t(std::min<qint64>(size, 4))) != 0)
        return std::nullopt;
    if (size < 4) {
        if (needed)
            *needed = kHeaderBytes;
        return std::nullopt;
    }
    if (size < kHeaderBytes) {
        if (needed)
            *needed = kHeaderBytes;
        return std::nullopt;
    }
    if (data[4] != 0)
        return std::nullopt;
    const int segments = static_cast<unsigned char>(data[26]);
    const qint64 headerLength = kHeaderBytes + segments;
    if (size < headerLength) {
        if (needed)
            *needed = headerLength;
        return std::nullopt;
    }
    // The lacing values add up to the body: three of them, 255, 255 and 10, give a 30-byte header
    // and 520 bytes of body, 550 in all.
    qint64 bodyLength = 0;
    for (int i = 0; i < segments; ++i)
        bodyLength += static_cast<unsigned char>(data[kHeaderBytes + i]);
    if (size < headerLength + bodyLength) {
        if (needed)
            *needed = headerLength + bodyLength;
        return std::nullopt;
    }
    // libogg computes the CRC over the header with its CRC field zeroed.
    QByteArray header(data, headerLength);
    // libogg writes the checksum into the header it is given, so it gets copies and the caller's
    // bytes stay intact for the comparison.
    QByteArray body(data + headerLength, bodyLength);
    ogg_page page{reinterpret_cast<unsigned char*>(header.data()), long(headerLength),
                  reinterpret_cast<unsigned char*>(body.data()), long(bodyLength)};
    ogg_page_checksum_set(&page);
    if (std::memcmp(header.constData() + 22, data + 22, 4) != 0)
        return std::nullopt;
    Page parsed;
    parsed.length = headerLength + bodyLength;
    // A field of eight 0xFF bytes turns into -1 here, the mark for a page on which no packet ends.
    parsed.granule = qint64(littleEndian(data + 6, 8));
    parsed.serial = quint32(littleEndian(data + 14, 4));
    parsed.sequence = quint32(littleEndian(data + 18, 4));
    parsed.beginsStream = (static_cast<unsigned char>(data[5]) & 0x02) != 0;
    return parsed;
}

bool OggPageChain::continues(const std::optional<Page>& previous, const Page& next)
{
    if (!previous)
        return next.beginsStream && next.sequence == 0;
    // The sum is unsigned 32-bit, so number 0 follows 0xFFFFFFFF.
    return !next.beginsStream && next.serial == previous->serial && next.sequence == previous->sequence + 1;
}

OggPageChain::Tail OggPageChain::tailOf(int descriptor, qint64 size)
{
    Tail tail;
    // Two of the largest pages hold the last whole page, wherever it starts.
    const qint64 window = std::min(size, 2 * kMaxPageBytes);
    const qint64 from = size - window;
    QByteArray bytes(window, Qt::Uninitialized);
    qint64 got = 0;
    while (got < window) {
        const ssize_t count = ::pread(descriptor, bytes.data() + got, std::size_t(window - got), off_t(from + got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += count;
    }
    bytes.truncate(got);
    for (qsizetype at = bytes.indexOf("OggS"); at >= 0 && at < bytes.size();) {
        const std::optional<Page> page = parse(QByteArray::fromRawData(bytes.constData() + at, bytes.size() - at));
        if (!page) {
            // "OggS" can also occur inside a page's body, notably when the window starts mid-page,
            // so a failed candidate only moves the search one byte on.
            at = bytes.indexOf("OggS", at + 1);
            continue;
        }
        tail.last = *page;
        tail.last->offset = from + at;
        // A page without a granule becomes the last page but keeps the granule found before it.
        if (page->granule != -1)
            tail.granule = page->granule;
        at += page->length;
        if (at + 4 <= bytes.size() && std::memcmp(bytes.constData() + at, "OggS", 4) != 0)
            at = bytes.indexOf("OggS", at);
    }
    return tail;
}

} // namespace velm

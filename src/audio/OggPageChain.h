#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace velm {

/// Whole Ogg pages, checked as a reader checks them: the "OggS" capture
/// pattern, stream structure version 0 and the page's CRC. Used to append
/// only pages that continue a stream already on disk. Any thread.
class OggPageChain {
public:
    /// The largest page: a 27-byte header, 255 lacing values, 255 × 255 bytes.
    static constexpr qint64 kMaxPageBytes = 27 + 255 + 255 * 255;

    struct Page {
        qint64 offset = 0; ///< Where the page starts.
        qint64 length = 0; ///< Header, lacing values and body.
        quint32 serial = 0;
        quint32 sequence = 0;
        qint64 granule = -1; ///< -1: no packet ends on the page.
        bool beginsStream = false;
        qint64 end() const { return offset + length; }
    };

    /// The page at the start of `bytes`; none when it is not a whole, valid
    /// page. `needed` (when given) says how many bytes a page cut off at the
    /// end of `bytes` would take, 0 when the bytes are no page at all.
    static std::optional<Page> parse(const QByteArray& bytes, qint64* needed = nullptr);
    /// True when `next` may follow `previous` in one stream (none: `next`
    /// must begin a stream).
    static bool continues(const std::optional<Page>& previous, const Page& next);

    /// The last whole valid page of the first `size` bytes of the open file
    /// `descriptor`, from its tail; none when there is none there.
    struct Tail {
        std::optional<Page> last;
        /// The granule of the last page that has one, -1 when none does.
        qint64 granule = -1;
    };
    static Tail tailOf(int descriptor, qint64 size);
};

} // namespace velm

#include "history/MetaJsonLayout.h"

#include "util/Error.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace velm {

namespace {

DomainError formatError()
{
    return DomainError(QStringLiteral("RecordingMetadata"), 3840,
                       QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}

/// The text walked: a buffer held whole, or a file read a piece at a time
/// of which only the piece being walked and what is being kept stay held.
class Source {
public:
    explicit Source(const QByteArray& bytes) : m_buffer(bytes), m_ended(true) {}
    Source(QIODevice& device, qint64 keepLimit) : m_device(&device), m_keepLimit(keepLimit) {}

    /// The bytes from `at` that are held in one piece; none past the end.
    [[gnu::always_inline]] std::pair<const char*, qint64> run(qint64 at)
    {
        if (at - m_base >= m_buffer.size() && !more(at))
            return {nullptr, 0};
        return {m_buffer.constData() + (at - m_base), m_buffer.size() - (at - m_base)};
    }
    /// The byte at `at`, or -1 past the end.
    [[gnu::always_inline]] int byteAt(qint64 at)
    {
        if (at - m_base >= m_buffer.size() && !more(at))
            return -1;
        return static_cast<unsigned char>(m_buffer.at(at - m_base));
    }

    /// Holds what is read from `at` on, up to the limit, for copy().
    void keepFrom(qint64 at)
    {
        m_keep = at;
        m_keepOverflow = false;
    }
    /// What was held from the start given to keepFrom() to `end`; none
    /// when it passed the limit. Ends the holding.
    std::optional<QByteArray> take(qint64 end)
    {
        std::optional<QByteArray> taken;
        if (m_keep >= 0 && !m_keepOverflow)
            taken = m_buffer.mid(m_keep - m_base, end - m_keep);
        m_keep = -1;
        return taken;
    }

private:
    static constexpr qint64 kPiece = qint64(4) << 20;

    [[gnu::noinline]] bool more(qint64 at)
    {
        if (m_ended)
            return false;
        if (m_keep >= 0 && at - m_keep > m_keepLimit) {
            m_keep = -1;
            m_keepOverflow = true;
        }
        const qint64 drop = (m_keep >= 0 ? std::min(m_keep, at) : at) - m_base;
        if (drop > 0 && drop >= m_buffer.size() / 2) {
            m_buffer.remove(0, qsizetype(drop));
            m_base += drop;
        }
        while (at - m_base >= m_buffer.size()) {
            // Read into the buffer's end: a piece of its own would be one
            // more fresh allocation and one more copy of every byte.
            const qsizetype held = m_buffer.size();
            m_buffer.resize(held + kPiece);
            const qint64 got = m_device->read(m_buffer.data() + held, kPiece);
            m_buffer.resize(held + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0) {
                m_ended = true;
                return false;
            }
        }
        return true;
    }

    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
    qint64 m_base = 0;
    bool m_ended = false;
    qint64 m_keep = -1;
    qint64 m_keepLimit = std::numeric_limits<qint64>::max();
    bool m_keepOverflow = false;
};

QString decodedKey(const QByteArray& text, bool escaped)
{
    if (!escaped)
        return QString::fromUtf8(text.constData() + 1, text.size() - 2);
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']');
    if (!document.isArray() || !document.array().at(0).isString())
        throw formatError();
    return document.array().at(0).toString();
}

namespace baseline {
#include "MetaJsonLayoutWalk.inc"
} // namespace baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,pclmul,bmi")
#define VELM_META_JSON_WIDE 1
namespace wide {
#include "MetaJsonLayoutWalk.inc"
} // namespace wide
#undef VELM_META_JSON_WIDE
#pragma GCC pop_options
#endif

using Scanner = MetaJsonLayout (*)(Source&, const MetaJsonLayout::KeepCount&, qint64, bool);

bool wideSupported()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                                  __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("bmi");
    return supported;
#else
    return false;
#endif
}

Scanner scannerFor(MetaJsonLayout::Kernel kernel)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    if (kernel != MetaJsonLayout::Kernel::baseline && wideSupported())
        return &wide::scanSource;
#endif
    (void)kernel;
    return &baseline::scanSource;
}

} // namespace

MetaJsonLayout MetaJsonLayout::scan(const QByteArray& bytes, const KeepCount& keep, qint64 keepBytes)
{
    return scan(bytes, keep, keepBytes, Kernel::chosen);
}

MetaJsonLayout MetaJsonLayout::scan(const QByteArray& bytes, const KeepCount& keep, qint64 keepBytes, Kernel kernel)
{
    Source source(bytes);
    return scannerFor(kernel)(source, keep, keepBytes, false);
}

bool MetaJsonLayout::wideKernelSupported()
{
    return wideSupported();
}

MetaJsonLayout MetaJsonLayout::scan(QIODevice& device, const KeepCount& keep, qint64 keepBytes, qint64 textBytes)
{
    Source source(device, textBytes);
    return scannerFor(Kernel::chosen)(source, keep, keepBytes, true);
}

} // namespace velm

#include "history/MetaJsonLayout.h"

#include "util/Error.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velm {

namespace {

DomainError formatError()
{
    return DomainError(QStringLiteral("RecordingMetadata"), 3840,
                       QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}

// The scan spends its time looking for the few bytes that matter: inside a
// string its quote or an escape, outside one the brackets, the commas and
// anything plain values do not hold. They are found sixteen bytes at a time
// into masks of 64.

#if defined(__SSE2__)
/// Bit i set for each byte of the sixteen at `p` that is not a letter, a
/// digit, one of + , - . : or a space or line feed. Other bytes that may
/// stand between values (tab, carriage return) are among those set and
/// judged one at a time.
inline unsigned unusualMask(const char* p)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x - low <= high - low, unsigned: one compare per range.
    const auto within = [](__m128i x, char low, char high) {
        const __m128i above = _mm_subs_epu8(_mm_sub_epi8(x, _mm_set1_epi8(low)), _mm_set1_epi8(char(high - low)));
        return _mm_cmpeq_epi8(above, _mm_setzero_si128());
    };
    const __m128i letter = within(_mm_or_si128(block, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i number = _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')), within(block, '+', ':'));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
    const __m128i usual = _mm_or_si128(_mm_or_si128(letter, number), blank);
    return ~unsigned(_mm_movemask_epi8(usual)) & 0xffffu;
}
#endif

inline bool isUnusual(char c)
{
    const auto b = static_cast<unsigned char>(c);
    const bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    const bool number = b >= '+' && b <= ':' && b != '/';
    return !(letter || number || b == ' ' || b == '\n');
}

/// For 64 bytes, bit i set where byte i is of each kind that matters
/// to the nesting.
struct BlockMasks {
    quint64 quote = 0;
    quint64 backslash = 0;
    quint64 open = 0;  ///< { or [
    quint64 close = 0; ///< } or ]
    quint64 comma = 0;
    quint64 unusual = 0; ///< As unusualMask(), the above included.
};

BlockMasks masksOf(const char* p)
{
    BlockMasks masks;
#if defined(__SSE2__)
    // Unrolled: the constant masks stay in registers and the shifts are fixed.
#pragma GCC unroll 4
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lane * 16));
        // { and [ differ by the bit that makes a letter small, as do } and ].
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const auto bits = [](__m128i found) { return quint64(unsigned(_mm_movemask_epi8(found))); };
        const int shift = lane * 16;
        masks.quote |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))) << shift;
        masks.backslash |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))) << shift;
        masks.open |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))) << shift;
        masks.close |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))) << shift;
        masks.comma |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8(','))) << shift;
        masks.unusual |= quint64(unusualMask(p + lane * 16)) << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = p[i];
        const quint64 bit = quint64(1) << i;
        masks.quote |= c == '"' ? bit : 0;
        masks.backslash |= c == '\\' ? bit : 0;
        masks.open |= c == '{' || c == '[' ? bit : 0;
        masks.close |= c == '}' || c == ']' ? bit : 0;
        masks.comma |= c == ',' ? bit : 0;
        masks.unusual |= isUnusual(c) ? bit : 0;
    }
#endif
    return masks;
}

/// Bit i set where an odd number of the bits 0..i of `bits` are.
inline quint64 prefixXor(quint64 bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

/// The quotes and backslashes of 64 bytes.
struct QuoteMasks {
    quint64 quote = 0;
    quint64 backslash = 0;
};

QuoteMasks quoteMasksOf(const char* p)
{
    QuoteMasks masks;
#if defined(__SSE2__)
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lane * 16));
        const auto bits = [](__m128i found) { return quint64(unsigned(_mm_movemask_epi8(found))); };
        masks.quote |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))) << (lane * 16);
        masks.backslash |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))) << (lane * 16);
    }
#else
    for (int i = 0; i < 64; ++i) {
        masks.quote |= p[i] == '"' ? quint64(1) << i : 0;
        masks.backslash |= p[i] == '\\' ? quint64(1) << i : 0;
    }
#endif
    return masks;
}

/// Of the first `length` of 64 bytes whose backslashes are `backslashes`,
/// the bytes an escape takes, left to right; `escapeNext` says the first is
/// taken by the block before, and is set when the last escapes the next block's.
inline quint64 escapedBytes(quint64 backslashes, int length, bool& escapeNext)
{
    quint64 escaped = 0;
    if (escapeNext) {
        escaped = 1;
        backslashes &= ~quint64(1);
        escapeNext = false;
    }
    while (backslashes) {
        const int at = __builtin_ctzll(backslashes);
        if (at >= length - 1) {
            escapeNext = true;
            break;
        }
        escaped |= quint64(1) << (at + 1);
        backslashes &= ~(quint64(3) << at);
    }
    return escaped;
}

/// How many of the `count` bytes at `bytes` are blanks before the first that is not.
inline qint64 blanksAt(const char* bytes, qint64 count)
{
    qint64 i = 0;
#if defined(__SSE2__)
    for (; count - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                         _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'))));
        if (const unsigned other = ~unsigned(_mm_movemask_epi8(blank)) & 0xffffu)
            return i + __builtin_ctz(other);
    }
#endif
    while (i < count && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    return i;
}

/// Set bits; inline, since without a popcount instruction the builtin is a
/// library call per bracket.
inline qint64 bitCount(quint64 bits)
{
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return qint64((bits * 0x0101010101010101ull) >> 56);
}

/// Bits 0..n-1.
inline quint64 lowBits(int n)
{
    return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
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
            const QByteArray piece = m_device->read(kPiece);
            if (piece.isEmpty()) {
                m_ended = true;
                return false;
            }
            m_buffer.append(piece);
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

class Cursor {
public:
    explicit Cursor(Source& source) : m_source(source) {}

    qint64 at() const { return m_at; }
    [[gnu::always_inline]] int peek() { return m_source.byteAt(m_at); }
    Source& source() { return m_source; }

    [[gnu::always_inline]] void skipBlanks()
    {
        // Walked within the run held, not a byte fetched at a time: the
        // indentation between elements is most of what a long array holds.
        for (;;) {
            const auto [bytes, count] = m_source.run(m_at);
            const qint64 i = blanksAt(bytes, count);
            m_at += i;
            if (i < count || count == 0)
                return;
        }
    }

    void expect(char c)
    {
        skipBlanks();
        if (peek() != static_cast<unsigned char>(c))
            throw formatError();
        ++m_at;
    }

    /// From the opening quote to just past the closing one, escapes taken
    /// left to right; true when the string holds an escape. What a skipped
    /// string holds is checked by the reader only where it is read. Walked
    /// 64 bytes at a time, escapes included: a string full of escaped quotes
    /// costs no more than a plain one.
    bool skipString()
    {
        ++m_at;
#if defined(__SSE2__)
        // Most strings are short and plain: sixteen bytes at a time until
        // the first quote or backslash, the blocks below only for an escape.
        {
            const auto [bytes, count] = m_source.run(m_at);
            for (qint64 i = 0; count - i >= 16; i += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                const unsigned quote = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
                const unsigned backslash = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
                if (!(quote | backslash))
                    continue;
                if (backslash && (!quote || __builtin_ctz(backslash) < __builtin_ctz(quote))) {
                    m_at += i;
                    break;
                }
                m_at += i + __builtin_ctz(quote) + 1;
                return false;
            }
        }
#endif
        bool escaped = false;
        bool escapeNext = false;
        for (;;) {
            const auto [bytes, count] = m_source.run(m_at);
            if (count == 0)
                throw formatError();
            for (qint64 i = 0; i < count; i += 64) {
                const int length = int(std::min<qint64>(64, count - i));
                const char* block = bytes + i;
                std::array<char, 64> padded;
                if (length < 64) {
                    padded.fill(' ');
                    std::memcpy(padded.data(), block, size_t(length));
                    block = padded.data();
                }
                const QuoteMasks masks = quoteMasksOf(block);
                const quint64 quotes = masks.quote & ~escapedBytes(masks.backslash, length, escapeNext);
                if (quotes) {
                    const int at = __builtin_ctzll(quotes);
                    m_at += i + at + 1;
                    return escaped || (masks.backslash & lowBits(at)) != 0;
                }
                escaped = escaped || masks.backslash != 0;
            }
            m_at += count;
        }
    }

    /// One value of any kind; containers are followed with a stack of their
    /// brackets on the heap, strings and the bytes between structure skipped
    /// in blocks.
    void skipValue()
    {
        skipBlanks();
        const int first = peek();
        if (first == '"') {
            skipString();
            return;
        }
        if (first != '{' && first != '[') {
            const qint64 start = m_at;
            for (int c = peek(); c >= 0 && byteClass(c) == kScalar; c = peek())
                ++m_at;
            if (m_at == start)
                throw formatError();
            return;
        }
        std::string open;
        skipNested(open);
    }

    /// From m_at (outside any string, within the containers in `open`) to
    /// just past the bracket that closes the outermost of them, or of the
    /// first one opened when none is; returns the commas met directly
    /// within that outermost one. Walked 64 bytes at a time: a block's
    /// quotes not escaped tell, by their running parity, which of its bytes
    /// are inside strings; only the brackets outside them are visited.
    qint64 skipNested(std::string& open)
    {
        qint64 commas = 0;
        bool inString = false;
        bool escapeNext = false;
        for (;;) {
            const auto [bytes, count] = m_source.run(m_at);
            if (count == 0)
                throw formatError();
            for (qint64 i = 0; i < count; i += 64) {
                const int length = int(std::min<qint64>(64, count - i));
                const char* block = bytes + i;
                // The run's last bytes are walked as a block of their own,
                // blanks after them: the state goes on into the next run.
                std::array<char, 64> padded;
                if (length < 64) {
                    padded.fill(' ');
                    std::memcpy(padded.data(), block, size_t(length));
                    block = padded.data();
                }
                const BlockMasks masks = masksOf(block);
                const quint64 escaped = escapedBytes(masks.backslash, length, escapeNext);
                const quint64 inside = prefixXor(masks.quote & ~escaped) ^ (inString ? ~quint64(0) : 0);
                inString = inside >> 63;
                const quint64 outside = ~inside;
                quint64 brackets = (masks.open | masks.close) & outside;
                quint64 commasLeft = masks.comma & outside;
                quint64 judged = lowBits(length);
                bool closed = false;
                while (brackets) {
                    const int at = __builtin_ctzll(brackets);
                    const quint64 before = lowBits(at);
                    if (open.size() == 1)
                        commas += bitCount(commasLeft & before);
                    commasLeft &= ~before;
                    const char c = block[at];
                    if (c == '{' || c == '[') {
                        open.push_back(c);
                    } else {
                        if (open.empty() || open.back() != (c == '}' ? '{' : '['))
                            throw formatError();
                        open.pop_back();
                        if (open.empty()) {
                            judged = lowBits(at + 1);
                            closed = true;
                            m_at += i + at + 1;
                            break;
                        }
                    }
                    brackets &= brackets - 1;
                }
                if (!closed && open.size() == 1)
                    commas += bitCount(commasLeft);
                // Outside strings, bytes no plain value holds; a tab or a
                // carriage return between values is among them.
                quint64 strange = masks.unusual & outside & ~(masks.quote | masks.open | masks.close) & judged;
                while (strange) {
                    if (byteClass(static_cast<unsigned char>(block[__builtin_ctzll(strange)])) != kBetween)
                        throw formatError();
                    strange &= strange - 1;
                }
                if (closed)
                    return commas;
            }
            m_at += count;
        }
    }

    /// An array's elements, counted; the first `keep` of them (within
    /// `keepBytes`) are kept.
    void skipArray(qint64 keep, qint64 keepBytes, MetaJsonLayout::Member& member)
    {
        expect('[');
        const qint64 start = m_at;
        member.keptEnd = m_at;
        member.elementCount = 0;
        member.keptCount = 0;
        skipBlanks();
        if (peek() == ']') {
            member.keptText = m_source.take(member.keptEnd);
            ++m_at;
            return;
        }
        for (;;) {
            skipValue();
            const qint64 count = ++member.elementCount;
            if (count <= keep && member.keptCount + 1 == count && m_at - start <= keepBytes) {
                member.keptEnd = m_at;
                member.keptCount = count;
            } else if (member.keptCount + 1 == count) {
                // The first one left out: what is kept is all there is to hold.
                member.keptText = m_source.take(member.keptEnd);
            }
            skipBlanks();
            const int next = peek();
            ++m_at;
            if (next == ']')
                break;
            if (next != ',')
                throw formatError();
            if (member.keptCount < member.elementCount) {
                // Nothing more is kept: the rest are counted by their commas.
                std::string open(1, '[');
                member.elementCount += skipNested(open) + 1;
                break;
            }
        }
        if (member.keptCount == member.elementCount)
            member.keptText = m_source.take(member.keptEnd);
    }

private:
    enum ByteClass : unsigned char { kInvalid, kScalar, kBetween, kStructure };
    static ByteClass byteClass(int c)
    {
        static const std::array<ByteClass, 256> classes = [] {
            std::array<ByteClass, 256> table{};
            for (int b = 0; b < 256; ++b) {
                const bool scalar = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                                    b == '-' || b == '+' || b == '.';
                const bool between = b == ',' || b == ':' || b == ' ' || b == '\n' || b == '\r' || b == '\t';
                const bool structure = b == '"' || b == '{' || b == '}' || b == '[' || b == ']';
                table[size_t(b)] = scalar ? kScalar : between ? kBetween : structure ? kStructure : kInvalid;
            }
            return table;
        }();
        return classes[size_t(c)];
    }

    Source& m_source;
    qint64 m_at = 0;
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

MetaJsonLayout scanSource(Source& source, const MetaJsonLayout::KeepCount& keep, qint64 keepBytes, bool texts)
{
    MetaJsonLayout layout;
    Cursor cursor(source);
    cursor.expect('{');
    cursor.skipBlanks();
    if (cursor.peek() == '}') {
        layout.closingBrace = cursor.at();
        cursor.expect('}');
    } else {
        for (;;) {
            cursor.skipBlanks();
            if (cursor.peek() != '"')
                throw formatError();
            MetaJsonLayout::Member member;
            member.keyStart = cursor.at();
            source.keepFrom(member.keyStart);
            const bool escaped = cursor.skipString();
            const std::optional<QByteArray> keyText = source.take(cursor.at());
            if (!keyText)
                throw formatError();
            member.key = decodedKey(*keyText, escaped);
            if (texts)
                member.keyText = *keyText;
            cursor.expect(':');
            cursor.skipBlanks();
            member.valueStart = cursor.at();
            const qint64 kept = keep ? keep(member.key) : -1;
            if (texts)
                source.keepFrom(member.valueStart);
            if (kept >= 0 && cursor.peek() == '[') {
                cursor.skipArray(kept, keepBytes, member);
            } else {
                cursor.skipValue();
                if (texts)
                    member.valueText = source.take(cursor.at());
            }
            member.valueEnd = cursor.at();
            layout.members.push_back(std::move(member));
            cursor.skipBlanks();
            if (cursor.peek() == '}') {
                layout.closingBrace = cursor.at();
                cursor.expect('}');
                break;
            }
            cursor.expect(',');
        }
    }
    cursor.skipBlanks();
    if (cursor.peek() >= 0)
        throw formatError();
    return layout;
}

} // namespace

MetaJsonLayout MetaJsonLayout::scan(const QByteArray& bytes, const KeepCount& keep, qint64 keepBytes)
{
    Source source(bytes);
    return scanSource(source, keep, keepBytes, false);
}

MetaJsonLayout MetaJsonLayout::scan(QIODevice& device, const KeepCount& keep, qint64 keepBytes, qint64 textBytes)
{
    Source source(device, textBytes);
    return scanSource(source, keep, keepBytes, true);
}

} // namespace velm

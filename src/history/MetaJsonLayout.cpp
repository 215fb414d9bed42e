#include "history/MetaJsonLayout.h"

#include "util/Error.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cstring>
#include <string>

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
    std::pair<const char*, qint64> run(qint64 at)
    {
        if (at - m_base >= m_buffer.size() && !more(at))
            return {nullptr, 0};
        return {m_buffer.constData() + (at - m_base), m_buffer.size() - (at - m_base)};
    }
    /// The byte at `at`, or -1 past the end.
    int byteAt(qint64 at)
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

    bool more(qint64 at)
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
    int peek() { return m_source.byteAt(m_at); }
    Source& source() { return m_source; }

    void skipBlanks()
    {
        for (int c = peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = peek())
            ++m_at;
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
    /// string holds is checked by the reader only where it is read.
    bool skipString()
    {
        ++m_at;
        bool escaped = false;
        for (;;) {
            const auto [bytes, count] = m_source.run(m_at);
            if (count == 0)
                throw formatError();
            // The closing quote is looked for once per run, and the escapes
            // before it walked: looking again after every escape made a long
            // string of many line breaks cost its length squared.
            const char* const end = bytes + count;
            const auto* quote = static_cast<const char*>(std::memchr(bytes, '"', size_t(count)));
            const char* const limit = quote ? quote : end;
            const char* next = bytes;
            while (const auto* backslash = static_cast<const char*>(std::memchr(next, '\\', size_t(limit - next)))) {
                escaped = true;
                next = backslash + 2;
                if (next > limit)
                    break;
            }
            if (next > limit || !quote) {
                // The quote found was escaped, or the run ended first.
                m_at += (next > limit ? next : end) - bytes;
                continue;
            }
            m_at += quote - bytes + 1;
            return escaped;
        }
    }

    /// One value of any kind; containers are followed with a stack of their
    /// brackets on the heap.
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
        for (;;) {
            const auto [bytes, count] = m_source.run(m_at);
            if (count == 0)
                throw formatError();
            qint64 i = 0;
            while (i < count && byteClass(static_cast<unsigned char>(bytes[i])) <= kBetween &&
                   byteClass(static_cast<unsigned char>(bytes[i])) != kInvalid)
                ++i;
            m_at += i;
            if (i == count)
                continue;
            const char c = bytes[i];
            if (byteClass(static_cast<unsigned char>(c)) == kInvalid)
                throw formatError();
            if (c == '"') {
                skipString();
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                open.push_back(c);
                continue;
            }
            if (open.empty() || open.back() != (c == '}' ? '{' : '['))
                throw formatError();
            open.pop_back();
            if (open.empty())
                return;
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

#include "history/MetaJsonLayout.h"

#include "util/Error.h"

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

class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    qint64 at() const { return m_at; }
    bool atEnd() const { return m_at >= m_size; }
    char peek() const { return m_at < m_size ? m_data[m_at] : '\0'; }

    void skipBlanks()
    {
        while (m_at < m_size &&
               (m_data[m_at] == ' ' || m_data[m_at] == '\n' || m_data[m_at] == '\r' || m_data[m_at] == '\t'))
            ++m_at;
    }

    void expect(char c)
    {
        skipBlanks();
        if (peek() != c)
            throw formatError();
        ++m_at;
    }

    /// From the opening quote to just past the closing one; true when the
    /// string holds an escape. What a skipped string holds is checked by
    /// the reader only where it is read.
    bool skipString()
    {
        const qint64 start = ++m_at;
        for (;;) {
            const void* found = std::memchr(m_data + m_at, '"', size_t(m_size - m_at));
            if (!found)
                throw formatError();
            const qint64 quote = static_cast<const char*>(found) - m_data;
            qint64 backslashes = 0;
            while (quote - backslashes > start && m_data[quote - backslashes - 1] == '\\')
                ++backslashes;
            m_at = quote + 1;
            if (backslashes % 2 == 0)
                return std::memchr(m_data + start, '\\', size_t(quote - start)) != nullptr;
        }
    }

    /// One value of any kind; containers are followed with a stack of their
    /// brackets on the heap.
    void skipValue()
    {
        skipBlanks();
        const char first = peek();
        if (first == '"') {
            skipString();
            return;
        }
        if (first != '{' && first != '[') {
            const qint64 start = m_at;
            while (m_at < m_size && byteClass(m_data[m_at]) == kScalar)
                ++m_at;
            if (m_at == start)
                throw formatError();
            return;
        }
        std::string open;
        while (m_at < m_size) {
            const char c = m_data[m_at];
            const ByteClass kind = byteClass(c);
            if (kind == kScalar || kind == kBetween) {
                ++m_at;
                continue;
            }
            if (kind == kInvalid)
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
        throw formatError();
    }

    /// An array's elements, counted; returns the end of the last one kept.
    qint64 skipArray(qint64 keep, qint64 keepBytes, qint64& count, qint64& keptCount)
    {
        expect('[');
        const qint64 start = m_at;
        qint64 keptEnd = m_at;
        count = 0;
        keptCount = 0;
        skipBlanks();
        if (peek() == ']') {
            ++m_at;
            return keptEnd;
        }
        for (;;) {
            skipValue();
            if (++count <= keep && keptCount + 1 == count && m_at - start <= keepBytes) {
                keptEnd = m_at;
                keptCount = count;
            }
            skipBlanks();
            const char next = peek();
            ++m_at;
            if (next == ']')
                return keptEnd;
            if (next != ',')
                throw formatError();
        }
    }

private:
    enum ByteClass : unsigned char { kInvalid, kScalar, kBetween, kStructure };
    static ByteClass byteClass(char c)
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
        return classes[static_cast<unsigned char>(c)];
    }

    const char* m_data;
    qint64 m_size;
    qint64 m_at = 0;
};

QString decodedKey(const QByteArray& bytes, qint64 start, qint64 end, bool escaped)
{
    if (!escaped)
        return QString::fromUtf8(bytes.constData() + start + 1, end - start - 2);
    const QByteArray wrapped = '[' + bytes.mid(start, end - start) + ']';
    const QJsonDocument document = QJsonDocument::fromJson(wrapped);
    if (!document.isArray() || !document.array().at(0).isString())
        throw formatError();
    return document.array().at(0).toString();
}

} // namespace

MetaJsonLayout MetaJsonLayout::scan(const QByteArray& bytes, const KeepCount& keep, qint64 keepBytes)
{
    MetaJsonLayout layout;
    Cursor cursor(bytes);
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
            Member member;
            member.keyStart = cursor.at();
            const bool escaped = cursor.skipString();
            member.key = decodedKey(bytes, member.keyStart, cursor.at(), escaped);
            cursor.expect(':');
            cursor.skipBlanks();
            member.valueStart = cursor.at();
            const qint64 kept = keep ? keep(member.key) : -1;
            if (kept >= 0 && cursor.peek() == '[')
                member.keptEnd = cursor.skipArray(kept, keepBytes, member.elementCount, member.keptCount);
            else
                cursor.skipValue();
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
    if (!cursor.atEnd())
        throw formatError();
    return layout;
}

} // namespace velm

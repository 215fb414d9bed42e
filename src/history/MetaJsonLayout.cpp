#include "history/MetaJsonLayout.h"

#include "util/Error.h"

#include <QJsonArray>
#include <QJsonDocument>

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
    /// string holds an escape.
    bool skipString()
    {
        ++m_at;
        bool escaped = false;
        while (m_at < m_size) {
            const unsigned char c = static_cast<unsigned char>(m_data[m_at]);
            if (c == '"') {
                ++m_at;
                return escaped;
            }
            if (c == '\\') {
                escaped = true;
                m_at += 2;
                continue;
            }
            if (c < 0x20)
                throw formatError();
            ++m_at;
        }
        throw formatError();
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
            while (m_at < m_size && isScalarByte(m_data[m_at]))
                ++m_at;
            if (m_at == start)
                throw formatError();
            return;
        }
        std::string open;
        while (m_at < m_size) {
            const char c = m_data[m_at];
            if (c == '"') {
                skipString();
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                open.push_back(c);
            } else if (c == '}' || c == ']') {
                if (open.empty() || open.back() != (c == '}' ? '{' : '['))
                    throw formatError();
                open.pop_back();
                if (open.empty())
                    return;
            } else if (!isScalarByte(c) && c != ',' && c != ':' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                throw formatError();
            }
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
    static bool isScalarByte(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
               c == '.';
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

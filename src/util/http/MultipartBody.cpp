/*
 * Builds a form body by appending each part to one byte buffer in call order; the closing line
 * comes only from finished(), which works on a copy for an lvalue and moves the buffer itself out
 * for an rvalue.
 */
#include "util/http/MultipartBody.h"

#include <QUuid>

namespace velm {
namespace {

// Adds the surrounding quotes too: the name a"b comes out as "a%22b".
QByteArray quotedName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

MultipartBody::MultipartBody(QByteArray boundary) : m_boundary(std::move(boundary)) {}

QByteArray MultipartBody::makeBoundary()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

void MultipartBody::addField(const QString& name, const QString& value)
{
    m_body += "--" + m_boundary + "\r\n";
    m_body += "Content-Disposition: form-data; name=" + quotedName(name) + "\r\n\r\n";
    m_body += value.toUtf8() + "\r\n";
}

void MultipartBody::addFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                            const QByteArray& data)
{
    m_body += "--" + m_boundary + "\r\n";
    m_body +=
        "Content-Disposition: form-data; name=" + quotedName(name) + "; filename=" + quotedName(fileName) + "\r\n";
    m_body += "Content-Type: " + contentType + "\r\n\r\n";
    // The data goes in raw, so the boundary must not occur inside it.
    m_body += data;
    m_body += "\r\n";
}

QByteArray MultipartBody::finished() const&
{
    // The buffer itself stays unclosed, so further parts can still be added afterwards.
    return m_body + "--" + m_boundary + "--\r\n";
}

QByteArray MultipartBody::finished() &&
{
    m_body += "--" + m_boundary + "--\r\n";
    return std::move(m_body);
}

} // namespace velm

#pragma once

#include <QByteArray>
#include <QString>

namespace velm {

/// A multipart/form-data body, written byte for byte: each part opens with
/// "--boundary", every line ends with CR LF, and the body closes with
/// "--boundary--" and a line end. Names and file names are ours; quotes and
/// line breaks in them are percent-encoded so they cannot break the framing.
class MultipartBody {
public:
    explicit MultipartBody(QByteArray boundary);

    /// A fresh random boundary: an upper-case UUID, 36 characters.
    static QByteArray makeBoundary();

    const QByteArray& boundary() const { return m_boundary; }
    /// "multipart/form-data; boundary=" followed by the boundary.
    QByteArray contentType() const;

    /// A text field, its value as UTF-8.
    void addField(const QString& name, const QString& value);
    /// A file part with its own Content-Type line.
    void addFile(const QString& name, const QString& fileName, const QByteArray& contentType, const QByteArray& data);

    /// The parts written so far and the closing boundary line.
    QByteArray finished() const&;
    /// The body without a copy of it (a chunk's audio is most of it).
    QByteArray finished() &&;

private:
    QByteArray m_boundary;
    QByteArray m_body;
};

} // namespace velm

/*
 * Implements the download test helpers: optional TLS for the loopback server, zip archives written
 * with libarchive into memory, and SHA-256 digests as text. A test can build an archive, serve its
 * bytes and compute the digest of those same bytes.
 */
#include "DownloadTestSupport.h"

#include <QCryptographicHash>

#include <archive.h>
#include <archive_entry.h>

namespace velm::test {

FileServer::FileServer(bool tls, QObject* parent) : LoopbackHttpServer(parent)
{
    if (tls)
        useTls(ThrowAwayCertificate::shared().certificate, ThrowAwayCertificate::shared().key);
}

QByteArray makeZip(const QList<std::pair<QString, QByteArray>>& entries)
{
    // libarchive writes straight into this buffer and does not enlarge it, so the finished archive
    // must fit into 1 << 22 = 4,194,304 bytes.
    QByteArray output(1 << 22, '\0');
    size_t used = 0;
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, output.data(), size_t(output.size()), &used);
    for (const auto& [name, content] : entries) {
        struct archive_entry* entry = archive_entry_new();
        const bool link = name.endsWith(QStringLiteral("@link"));
        // Drops the five characters of "@link": the entry "a@link" with content "b" is stored as a
        // link named "a" pointing to "b".
        const QByteArray path = (link ? name.chopped(5) : name).toUtf8();
        archive_entry_set_pathname(entry, path.constData());
        if (link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, content.constData());
            archive_entry_set_perm(entry, 0777);
            archive_write_header(writer, entry);
        } else if (name.endsWith(QLatin1Char('/'))) {
            // A name ending in a slash becomes a directory, and any content given with it is
            // ignored.
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            archive_write_header(writer, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be known before the header is written, since libarchive accepts no
            // more data for the entry than was declared.
            archive_entry_set_size(entry, content.size());
            archive_write_header(writer, entry);
            archive_write_data(writer, content.constData(), size_t(content.size()));
        }
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, so the byte count is final only after this step
    // and the buffer can then be cut to it.
    archive_write_close(writer);
    archive_write_free(writer);
    output.truncate(qsizetype(used));
    return output;
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace velm::test

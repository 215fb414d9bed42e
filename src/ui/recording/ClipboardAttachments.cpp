/*
 * Turns clipboard data into either one image's raw bytes or a list of local paths, and converts
 * such bytes to PNG in a separate step. Reading only looks at formats and copies bytes, so it
 * stays cheap, while decoding and encoding wait for `pastedImageAsPng`, which touches no shared
 * state of its own. The image type found by the reading is handed on to the conversion, where it
 * fixes the decoder.
 */
#include "ui/recording/ClipboardAttachments.h"

#include "ui/recording/PngEncoder.h"

#include "util/Logger.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>

namespace velm {

namespace {

const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

bool hasPlainText(const QMimeData& data)
{
    // QMimeData::hasText() also answers true for a URI list, which is no text.
    for (const QString& format : data.formats()) {
        if (format == u"text/plain" || format.startsWith(u"text/plain;"))
            return true;
    }
    return false;
}

QList<QUrl> pastedUrls(const QMimeData& data)
{
    QList<QUrl> urls = data.urls();
    // Used only when the standard URI list gives nothing, so files offered in both formats are not
    // listed twice.
    if (urls.isEmpty() && data.hasFormat(kGnomeCopiedFiles)) {
        // "copy" or "cut", then one URI a line.
        const QList<QByteArray> lines = data.data(kGnomeCopiedFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            if (!line.isEmpty())
                urls.append(QUrl::fromEncoded(line));
        }
    }
    return urls;
}

} // namespace

bool isPastedImageFile(const QString& path)
{
    static const QStringList images = {"png", "jpg", "jpeg", "gif",  "webp", "tiff",
                                       "tif", "bmp", "heic", "heif", "svg"};
    // Goes by the name alone, without opening the file: "Shot.PNG" counts, "png" without a dot
    // does not.
    return images.contains(QFileInfo(path).suffix().toLower());
}

ClipboardAttachments ClipboardAttachments::read(const QMimeData& data)
{
    ClipboardAttachments result;
    if (!hasPlainText(data)) {
        static const QStringList imageTypes = {"image/png", "image/tiff", "image/jpeg"};
        // The first type present wins, in list order. If its bytes are empty, `hasImage()` stays
        // false and the file references below are read instead.
        for (const QString& type : imageTypes) {
            if (data.hasFormat(type)) {
                result.imageData = data.data(type);
                result.imageType = type;
                break;
            }
        }
    }
    if (result.hasImage())
        return result;
    QStringList images, others;
    for (const QUrl& url : pastedUrls(data)) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        (isPastedImageFile(path) ? images : others).append(path);
    }
    // Copied as b.txt, a.png, c.jpg, the result is a.png, c.jpg, b.txt.
    result.filePaths = images + others;
    return result;
}

std::optional<QByteArray> pastedImageAsPng(const QByteArray& data, const QString& type, PastedImageRefusal* refusal)
{
    const auto refuse = [refusal](PastedImageRefusal why) {
        // Written only on a refusal; after a success the caller's value is unchanged.
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = type.section(u'/', 1).toLatin1();
    QImageReader reader(&buffer, format);
    // "image/png" gives "png", and only that decoder may run. Otherwise Qt would go on to probe
    // the content and could pick another decoder.
    reader.setDecideFormatFromContent(false);
    // Asked before `read()`, so that the pixel limit applies before memory for the full image is
    // taken.
    const QSize size = reader.size();
    if (!size.isValid()) {
        logMessage("[FilePaste] Refused pasted image data that does not decode:", type);
        return refuse(PastedImageRefusal::unreadable);
    }
    // Widened first, since 65536 x 65536 overflows an int. 8192 x 4096 is exactly the limit and
    // passes; one more row is refused.
    if (qint64(size.width()) * size.height() > kMostPastedImagePixels) {
        logMessage(QStringLiteral("[FilePaste] Refused a pasted image of %1 x %2 pixels")
                       .arg(size.width())
                       .arg(size.height()));
        return refuse(PastedImageRefusal::tooLarge);
    }
    const QImage image = reader.read();
    // A good header can precede damaged pixel data, so a valid size does not prove that the image
    // decodes.
    if (image.isNull()) {
        logMessage("[FilePaste] Refused pasted image data that does not decode:", type, reader.errorString());
        return refuse(PastedImageRefusal::unreadable);
    }
    // PNG data that decodes is kept as the bytes given.
    if (format == "png")
        return data;
    // The fastest deflate level, on every core: a screenshot's flat areas
    // still shrink well, and one thread at the default level takes seconds
    // on a large one.
    std::optional<QByteArray> png = PngEncoder::encode(image, *QThreadPool::globalInstance());
    if (!png) {
        logErrorMessage("[FilePaste] A pasted image could not be encoded as PNG");
        return refuse(PastedImageRefusal::notEncoded);
    }
    return png;
}

} // namespace velm

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace velm {

/// What a paste into the agent reply attaches, read from the clipboard.
/// Clipboard content is outside input: image data is checked before it is
/// decoded, and only local files count.
struct ClipboardAttachments {
    /// An image is on the clipboard (and no plain text): its raw data and type.
    QByteArray imageData;
    QString imageType;
    /// Local files and folders, images first, each group in clipboard order.
    QStringList filePaths;

    bool hasImage() const { return !imageData.isEmpty(); }
    bool isEmpty() const { return imageData.isEmpty() && filePaths.isEmpty(); }

    /// Plain text wins over image data; file references are read either way.
    static ClipboardAttachments read(const QMimeData& data);
};

/// Why pasted image data gave no PNG.
enum class PastedImageRefusal { unreadable, tooLarge, notEncoded };

/// Decodes pasted image data and encodes it as PNG. None for data that does
/// not decode or whose pixel count is above `kMostPastedImagePixels`, and
/// then `refusal`, when given, says which. Any thread.
std::optional<QByteArray> pastedImageAsPng(const QByteArray& data, const QString& type,
                                           PastedImageRefusal* refusal = nullptr);

/// The most pixels a pasted image may have (Qt's own 128 MB image limit at four bytes a pixel).
inline constexpr qint64 kMostPastedImagePixels = 32LL * 1024 * 1024;

/// The extensions that count as images when files are pasted.
bool isPastedImageFile(const QString& path);

} // namespace velm

/*
 * Packs a dragged note into a QMimeData that the caller owns, as Markdown text or as the URL of
 * its file, each with the marker type added.
 */
#include "ui/meeting/paper/MeetingNoteDragData.h"

#include <QMimeData>
#include <QUrl>

namespace velm {

std::unique_ptr<QMimeData> MeetingNoteDragData::forText(const QString& markdown)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(markdown);
    data->setData(QString::fromLatin1(kNoteType), QByteArray(kMarker));
    return data;
}

std::unique_ptr<QMimeData> MeetingNoteDragData::forFile(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    // The URL is percent-encoded below, so a space in the path leaves as %20.
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    // GNOME's file managers paste and drop a copy from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    data->setData(QString::fromLatin1(kNoteType), QByteArray(kMarker));
    return data;
}

} // namespace velm

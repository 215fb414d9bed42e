/*
 * Starts writing a note's file on a pool thread and lets a drag offer it before the write has
 * ended. The constructor queues the write and keeps the shared end of a promise; retrieveData()
 * reads it through path(), which blocks until the worker has set a path or, after a failure, an
 * empty string. formats() answers without that result.
 */
#include "ui/meeting/paper/MeetingNotePendingFile.h"

#include "ui/meeting/paper/MeetingNoteDragData.h"
#include "util/Error.h"
#include "util/MainThread.h"

#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace velm {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

} // namespace

MeetingNotePendingFile::MeetingNotePendingFile(std::function<QString()> write,
                                               std::function<void(const QString& reason)> failed)
{
    // The promise cannot be copied, so a shared pointer holds it and the task stays copyable.
    auto promise = std::make_shared<std::promise<QString>>();
    m_path = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise, write = std::move(write), failed = std::move(failed)] {
        try {
            promise->set_value(write());
            return;
        } catch (const std::exception& error) {
            if (failed)
                postToMain([failed, reason = localizedDescriptionOf(error)] { failed(reason); });
        } catch (...) {
            if (failed)
                postToMain([failed] { failed(QString()); });
        }
        // Reached after a throw in write(): the promise must still be fulfilled, or path() would
        // throw a broken-promise error instead of returning empty.
        promise->set_value(QString());
    });
}

// The worker owns its promise and its copy of the note, so a drag that ends
// before the write does leaves nothing dangling.
MeetingNotePendingFile::~MeetingNotePendingFile() = default;

QStringList MeetingNotePendingFile::formats() const
{
    return {kUriList, kGnomeFiles, QString::fromLatin1(MeetingNoteDragData::kNoteType)};
}

bool MeetingNotePendingFile::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QString MeetingNotePendingFile::path() const
{
    return m_path.get();
}

QVariant MeetingNotePendingFile::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Answered before path(), so asking for the marker does not wait for the write.
    if (mimeType == QLatin1String(MeetingNoteDragData::kNoteType))
        return QByteArray(MeetingNoteDragData::kMarker);
    if (mimeType != kUriList && mimeType != kGnomeFiles)
        return {};
    const QString file = path();
    if (file.isEmpty())
        return {};
    const QUrl url = QUrl::fromLocalFile(file);
    if (mimeType == kGnomeFiles)
        return QByteArray("copy\n" + url.toEncoded());
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString)
        return QByteArray(url.toEncoded() + "\r\n");
    return QVariant(QList<QVariant>{QVariant(url)});
}

} // namespace velm

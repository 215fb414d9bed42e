#pragma once

#include <QMimeData>
#include <QString>

#include <functional>
#include <future>

namespace velm {

/// The drag data of a note whose file is still being written on a worker
/// thread: it offers the file forms at once, so the drag starts within a
/// frame however long the note is, and hands the file out when a target asks
/// for it (at the drop, long after a write of a few milliseconds ends).
/// A write that failed yields no file, and the target is given nothing.
class MeetingNotePendingFile : public QMimeData {
    Q_OBJECT
public:
    /// Runs `write` (which returns the file's path or throws) off the main
    /// thread; `write` must own everything it touches. `failed` runs on the
    /// main thread with the reason when the write throws.
    explicit MeetingNotePendingFile(std::function<QString()> write,
                                    std::function<void(const QString& reason)> failed = {});
    ~MeetingNotePendingFile() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    /// Waits for the write; empty when it failed.
    QString path() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_future<QString> m_path;
};

} // namespace velm

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// Where the images pasted into the agent reply are written, each into a
/// file of its own that stays while the reply names it.
class PastedImageStore {
public:
    virtual ~PastedImageStore() = default;

    /// Writes `png` into a new file; the file's path, or none when it could
    /// not be written whole. Any thread.
    virtual std::optional<QString> save(const QByteArray& png) = 0;
    /// The attachments still naming files: the others may go. Main thread.
    virtual void keepAttached(const QStringList& attachments) = 0;
};

} // namespace velm

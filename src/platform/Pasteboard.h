#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <vector>

namespace velm {

/// One item of the clipboard: every format it offers, in order, with its data.
struct PasteboardItem {
    QList<QPair<QString, QByteArray>> formats;
    bool isEmpty() const { return formats.isEmpty(); }
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

/// A backup of the clipboard. An owner that did not hand over every format it
/// offered within the backup's budget (a stopped or hung program) leaves it
/// incomplete: an empty incomplete backup is no empty clipboard, and putting
/// it back would wipe what the user copied.
struct PasteboardBackup {
    std::vector<PasteboardItem> items;
    bool complete = true;
    /// Nothing could be saved of a clipboard that held something.
    bool failed() const { return items.empty() && !complete; }
};

/// The marker that asks clipboard managers to keep our temporary content out
/// of their history.
inline const QString kTransientPasteboardType = QStringLiteral("x-kde-passwordManagerHint");
inline const QByteArray kTransientPasteboardValue = QByteArrayLiteral("secret");

/// The system clipboard. Its change count grows on every change, ours and
/// other programs'. Main thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 changeCount() const = 0;
    /// A deep copy of every format of every item; empty when nothing is held
    /// or nothing could be read.
    virtual std::vector<PasteboardItem> backupItems() = 0;
    /// The same, telling an empty clipboard from one whose owner did not
    /// answer. Backends that wait on other programs bound the whole backup by
    /// one budget, never a wait per format.
    virtual PasteboardBackup backup() { return {backupItems(), true}; }
    /// The same backup without holding the main thread while another
    /// program hands its formats over; backends that read in place answer
    /// at once.
    virtual QCoro::Task<PasteboardBackup> backupAsync();
    /// Replaces the contents; `transient` adds the transient marker. False
    /// when the write failed.
    virtual bool writeItems(const std::vector<PasteboardItem>& items, bool transient) = 0;
    /// Plain text, empty when there is none.
    virtual QString text() = 0;
    virtual bool hasText() = 0;
    virtual void clear() = 0;

signals:
    void changed();
};

/// One item holding `text` as plain UTF-8 text.
PasteboardItem textPasteboardItem(const QString& text);

} // namespace velm

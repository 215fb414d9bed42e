#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

class QClipboard;
class QContextMenuEvent;
class QMimeData;

namespace velm {

class Pasteboard;
class PastedImageStore;
struct PasteboardBackup;

/// Turns Ctrl+V and Shift+Insert in the reply composer's field into
/// attachments when the clipboard holds an image (and no plain text) or
/// local files. It filters the field alone, so it acts only while the
/// composer is on screen and its field has the focus; every other key,
/// Ctrl+Shift+V and a text paste go on to the field. Image data is decoded and written off the main thread;
/// an image that gives no file is told, never dropped unseen.
///
/// With a pasteboard, those keys and the context menu's Paste read the
/// clipboard through it without holding the main thread (another program
/// hands its data over meanwhile, or never: then the user is told), and
/// paste what it read: attachments, or its text into the field as the
/// field's own paste would. Main thread only.
class ComposerPasteInterceptor : public QObject {
    Q_OBJECT
public:
    /// `pasteboard` may be null: the paste keys then read the toolkit's clipboard at once.
    ComposerPasteInterceptor(QWidget& field, std::shared_ptr<PastedImageStore> store, Pasteboard* pasteboard = nullptr,
                             QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Handles a paste from `clipboard`; false when the field should paste.
    bool paste(const QClipboard& clipboard);
    /// Handles a paste of `data`; false when it holds no attachment.
    bool paste(const QMimeData& data);
    /// True from a paste until what the pasteboard read is pasted.
    bool isReading() const { return m_readings > 0; }

signals:
    /// Paths to append to the reply's attachments, in order.
    void attachmentsPasted(const QStringList& paths);
    /// A pasted image was not attached; `message` tells the user why.
    void pasteFailed(const QString& message);

private:
    QCoro::Task<void> pasteFromPasteboard();
    bool showContextMenu(const QContextMenuEvent& event);
    void pasteRead(const PasteboardBackup& read);

    QWidget& m_field;
    std::shared_ptr<PastedImageStore> m_store;
    Pasteboard* m_pasteboard;
    int m_readings = 0;
};

} // namespace velm

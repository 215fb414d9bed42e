#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QClipboard;

namespace velm {

class PastedImageStore;

/// Turns Ctrl+V in the reply composer's field into attachments when the
/// clipboard holds an image (and no plain text) or local files. It filters
/// the field alone, so it acts only while the composer is on screen and its
/// field has the focus; every other key, Ctrl+Shift+V and a text paste go
/// on to the field. Image data is decoded and written off the main thread;
/// an image that gives no file is told, never dropped unseen. Main thread only.
class ComposerPasteInterceptor : public QObject {
    Q_OBJECT
public:
    ComposerPasteInterceptor(QWidget& field, std::shared_ptr<PastedImageStore> store, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Handles a paste from `clipboard`; false when the field should paste.
    bool paste(const QClipboard& clipboard);

signals:
    /// Paths to append to the reply's attachments, in order.
    void attachmentsPasted(const QStringList& paths);
    /// A pasted image was not attached; `message` tells the user why.
    void pasteFailed(const QString& message);

private:
    QWidget& m_field;
    std::shared_ptr<PastedImageStore> m_store;
};

} // namespace velm

#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QClipboard;

namespace velm {

class PastedImageFolder;

/// Turns Ctrl+V in the reply composer's field into attachments when the
/// clipboard holds an image (and no plain text) or local files. It filters
/// the field alone, so it acts only while the composer is on screen and its
/// field has the focus; every other key, Ctrl+Shift+V and a text paste go
/// on to the field. Image data is decoded and written off the main thread.
/// Main thread only.
class ComposerPasteInterceptor : public QObject {
    Q_OBJECT
public:
    ComposerPasteInterceptor(QWidget& field, std::shared_ptr<PastedImageFolder> folder, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Handles a paste from `clipboard`; false when the field should paste.
    bool paste(const QClipboard& clipboard);

signals:
    /// Paths to append to the reply's attachments, in order.
    void attachmentsPasted(const QStringList& paths);

private:
    QWidget& m_field;
    std::shared_ptr<PastedImageFolder> m_folder;
};

} // namespace velm

#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QFileDialog;

namespace velm {

/// The file dialog that picks an audio or video file to transcribe; shown
/// without blocking, one at a time. Main thread only.
class TranscribeFilePicker : public QObject {
    Q_OBJECT
public:
    /// The extensions offered, in order.
    static const QStringList& allowedExtensions();

    explicit TranscribeFilePicker(QObject* parent = nullptr);
    ~TranscribeFilePicker() override;

    /// Calls `completion` with the chosen file; not at all when the dialog is
    /// cancelled. A dialog already open is brought to the front instead.
    void chooseFileToTranscribe(std::function<void(const QString& path)> completion);

    QFileDialog* openDialog() const;

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace velm

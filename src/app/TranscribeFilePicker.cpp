/*
 * Shows a non-blocking dialog for choosing one file and passes its path to a callback. The dialog
 * deletes itself on closing, which turns the QPointer m_dialog null and lets the next call open a
 * new one.
 */
#include "app/TranscribeFilePicker.h"

#include <QFileDialog>

namespace velm {

const QStringList& TranscribeFilePicker::allowedExtensions()
{
    static const QStringList kExtensions{QStringLiteral("wav"), QStringLiteral("mp3"),  QStringLiteral("m4a"),
                                         QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("flac"),
                                         QStringLiteral("aac"), QStringLiteral("aiff"), QStringLiteral("ogg"),
                                         QStringLiteral("caf"), QStringLiteral("opus")};
    return kExtensions;
}

TranscribeFilePicker::TranscribeFilePicker(QObject* parent) : QObject(parent) {}

QFileDialog* TranscribeFilePicker::openDialog() const
{
    return m_dialog;
}

// The dialog has no parent to delete it. When it is already gone the pointer is null and the
// delete does nothing.
TranscribeFilePicker::~TranscribeFilePicker()
{
    delete m_dialog;
}

void TranscribeFilePicker::chooseFileToTranscribe(std::function<void(const QString& path)> completion)
{
    // The new `completion` is dropped here; the one given when the dialog opened stays in force.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // Gives a filter such as "Audio and video files (*.wav *.mp3 ... *.opus)": the patterns go in
    // parentheses, separated by spaces, as Qt expects.
    QStringList patterns;
    for (const QString& extension : allowedExtensions())
        patterns << QStringLiteral("*.") + extension;
    m_dialog = new QFileDialog(nullptr, tr("Select an audio or video file to transcribe"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setNameFilter(tr("Audio and video files") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                            QLatin1Char(')'));
    m_dialog->setLabelText(QFileDialog::Accept, tr("Transcribe"));
    // Only acceptance is connected, so cancelling calls nothing.
    connect(m_dialog, &QFileDialog::accepted, this, [dialog = m_dialog, completion = std::move(completion)] {
        const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
        if (!files.isEmpty() && completion)
            completion(files.first());
    });
    m_dialog->open();
    m_dialog->raise();
    m_dialog->activateWindow();
}

} // namespace velm

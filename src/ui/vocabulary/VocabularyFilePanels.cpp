/*
 * Shows the open and save dialogs of the vocabulary import, points the file manager at a saved
 * file and writes the example CSV. Both dialogs take the same path: makeDialog sets up what they
 * share, the choosing method adds its own mode, and run connects the completion and opens the
 * dialog without waiting. The choice therefore arrives through the completion, after the choosing
 * method has returned. Writing the example is separate and synchronous.
 */
#include "ui/vocabulary/VocabularyFilePanels.h"

#include "ui/vocabulary/VocabularyCSV.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace velm {

namespace {

// SystemFilePanels is no QObject and has no tr() of its own, so its strings share this one
// translation context.
QString panelText(const char* text)
{
    return QCoreApplication::translate("VocabularyFilePanels", text);
}

class SystemFilePanels final : public VocabularyFilePanels {
public:
    void chooseCSVFile(QWidget* window, Completion completion) override
    {
        auto* dialog = makeDialog(window, panelText("Import Vocabulary CSV"), panelText("Import"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        run(dialog, std::move(completion));
    }

    void chooseSaveLocation(QWidget* window, const QString& proposedName, Completion completion) override
    {
        auto* dialog = makeDialog(window, panelText("Save Example CSV"), panelText("Save"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets this one: "words" is saved as "words.csv".
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->selectFile(proposedName);
        run(dialog, std::move(completion));
    }

    void reveal(const QString& path) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // Asynchronous: a file manager that is slow to start never holds
        // up the window. Without one, its folder opens instead.
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        // The watcher has no parent, so its handler must delete it. A reply that takes longer than
        // 5000 ms counts as an error and opens the folder.
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* done) {
            if (done->isError())
                QDesktopServices::openUrl(folder);
            done->deleteLater();
        });
    }

private:
    static QFileDialog* makeDialog(QWidget* window, const QString& title, const QString& prompt)
    {
        auto* dialog = new QFileDialog(window, title);
        // Nothing holds the dialog after run has opened it, so it has to free itself on closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setNameFilter(panelText("CSV files (*.csv)"));
        dialog->setLabelText(QFileDialog::Accept, prompt);
        return dialog;
    }

    static void run(QFileDialog* dialog, Completion completion)
    {
        auto shared = std::make_shared<Completion>(std::move(completion));
        // Accepting and cancelling both end here, so a cancel reaches the completion too, as
        // nullopt.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, shared](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty())
                (*shared)(files.first());
            else
                (*shared)(std::nullopt);
        });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<VocabularyFilePanels> VocabularyFilePanels::system()
{
    return std::make_unique<SystemFilePanels>();
}

std::optional<QString> writeExampleCSV(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = VocabularyCSV::exampleContent().toUtf8();
    // A short write skips the commit; the temporary file is then discarded with `file`, and
    // whatever stood at `path` stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace velm

#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

/// The open and save panels of the vocabulary import, and showing a saved
/// file in the file manager. Tests put a fake in its place to choose a path
/// or cancel. Main thread only.
class VocabularyFilePanels {
public:
    /// The chosen file; none when the user cancelled.
    using Completion = std::function<void(std::optional<QString> path)>;

    virtual ~VocabularyFilePanels() = default;
    /// One existing "*.csv" file; window-modal over `window`.
    virtual void chooseCSVFile(QWidget* window, Completion completion) = 0;
    /// A place to save the example, proposing `proposedName`.
    virtual void chooseSaveLocation(QWidget* window, const QString& proposedName, Completion completion) = 0;
    /// Shows the file selected in the file manager.
    virtual void reveal(const QString& path) = 0;

    /// QFileDialog panels; reveal through org.freedesktop.FileManager1 on
    /// the session bus, else opening the folder.
    static std::unique_ptr<VocabularyFilePanels> system();
};

/// Writes the example CSV to `path` atomically (a temporary file in the
/// same folder takes the target's place). Returns the reason on failure.
std::optional<QString> writeExampleCSV(const QString& path);

} // namespace velm

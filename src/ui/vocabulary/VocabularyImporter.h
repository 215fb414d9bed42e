#pragma once

#include "modes/Settings.h"
#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/VocabularyCSV.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velm {

class SettingsManager;

/// Imports vocabulary CSV files into the settings. Reading, parsing, the
/// merge with the current lists and the measuring of the settings file they
/// would make all run on a worker thread, so that a large file never holds
/// up the window; the main thread only swaps the merged lists in, and
/// settings.json is written on the settings manager's writer thread. An
/// import that would make settings.json larger than the store reads back is
/// refused whole, before anything changes. Every import ends in exactly one
/// `finished` notice, sent once the file is written (or could not be).
/// Main thread only.
class VocabularyImporter : public QObject {
    Q_OBJECT
public:
    explicit VocabularyImporter(SettingsManager& settings, QObject* parent = nullptr);

    /// Starts importing the file at `path`; returns at once.
    void importFile(const QString& path);
    /// Imports still reading, merging or being written.
    int pending() const { return m_pending; }

signals:
    void finished(const velm::ImportNotice& notice);

private:
    /// What the worker made of a file against one state of the settings.
    struct Prepared {
        VocabularyCSVParse parse;
        SettingsEdits::ImportResult merged;
        /// settings.json's size with the merge; 0 when nothing was added.
        qint64 storedSize = 0;
        /// The settings manager's change count the merge was made against.
        quint64 baseChangeCount = 0;
    };

    /// Runs `parse` and the merge on a worker against the current settings,
    /// then `apply`.
    void prepareOnWorker(std::function<VocabularyCSVParse()> parse);
    /// Swaps a prepared merge in; `finished` tells how it went.
    void apply(const Prepared& prepared);
    void finish(const ImportNotice& notice);

    SettingsManager& m_settings;
    int m_pending = 0;
};

} // namespace velm

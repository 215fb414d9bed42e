#pragma once

#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/VocabularyCSV.h"

#include <QObject>
#include <QPointer>

namespace velm {

class SettingsManager;

/// Imports vocabulary CSV files into the settings: the file is read and
/// parsed on a worker thread, so a large file never holds up the window; the
/// merge runs on the main thread and settings.json is written on the
/// settings manager's writer thread. Every import ends in exactly one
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
    /// Merges a parse result into the settings; `finished` tells how it went.
    void apply(const VocabularyCSVParse& parse);
    void finish(const ImportNotice& notice);

    SettingsManager& m_settings;
    int m_pending = 0;
};

} // namespace velm

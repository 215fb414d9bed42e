#pragma once

#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/VocabularyCSV.h"

#include <QObject>
#include <QPointer>

namespace velm {

class SettingsManager;

/// Imports vocabulary CSV files into the settings: the file is read and
/// parsed on a worker thread, so a large file never holds up the window;
/// the merge and the save run on the main thread, in the order the files
/// were handed in. Every import ends in exactly one `finished` notice.
/// Main thread only.
class VocabularyImporter : public QObject {
    Q_OBJECT
public:
    explicit VocabularyImporter(SettingsManager& settings, QObject* parent = nullptr);

    /// Starts importing the file at `path`; returns at once.
    void importFile(const QString& path);
    /// Merges a parse result into the settings and tells how it went.
    ImportNotice apply(const VocabularyCSVParse& parse);

    /// Imports still reading or waiting to merge.
    int pending() const { return m_pending; }

signals:
    void finished(const velm::ImportNotice& notice);

private:
    SettingsManager& m_settings;
    int m_pending = 0;
};

} // namespace velm

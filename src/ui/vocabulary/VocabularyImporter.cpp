#include "ui/vocabulary/VocabularyImporter.h"

#include "modes/SettingsManager.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace velm {

VocabularyImporter::VocabularyImporter(SettingsManager& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
}

void VocabularyImporter::importFile(const QString& path)
{
    ++m_pending;
    auto* watcher = new QFutureWatcher<VocabularyCSVParse>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const VocabularyCSVParse parse = watcher->result();
        watcher->deleteLater();
        apply(parse);
    });
    watcher->setFuture(QtConcurrent::run([path] { return VocabularyCSV::parseFile(path); }));
}

void VocabularyImporter::apply(const VocabularyCSVParse& parse)
{
    if (const auto* error = std::get_if<VocabularyCSVImportError>(&parse)) {
        finish(ImportNotice::forError(*error));
        return;
    }
    const auto& content = std::get<VocabularyCSVContent>(parse);
    const VocabularyImportSave save = m_settings.importVocabularyInBackground(content.words, content.replacements);
    const ImportNotice counted = ImportNotice::forCounts(save.added, save.skipped, content.malformedRows);
    if (save.saved.isFinished() && save.saved.resultCount() > 0 && save.saved.result().isEmpty()) {
        finish(counted);
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, counted] {
        watcher->deleteLater();
        // No result: the settings went away with the write still unsettled.
        const QString failure = watcher->future().resultCount() > 0
                                    ? watcher->result()
                                    : tr("The settings were closed before the file was written.");
        finish(failure.isEmpty() ? counted : ImportNotice::importNotSaved(failure));
    });
    watcher->setFuture(save.saved);
}

void VocabularyImporter::finish(const ImportNotice& notice)
{
    --m_pending;
    emit finished(notice);
}

} // namespace velm

#include "ui/vocabulary/VocabularyImporter.h"

#include "modes/SettingsManager.h"
#include "util/FileUtilities.h"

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
    prepareOnWorker([path] { return VocabularyCSV::parseFile(path); });
}

void VocabularyImporter::prepareOnWorker(std::function<VocabularyCSVParse()> parse)
{
    // The lists are shared by reference count: the snapshot costs nothing
    // here, and the worker never sees a later change half made.
    const Settings base = m_settings.activeSettings();
    const quint64 baseChangeCount = m_settings.changeCount();
    auto* watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        Prepared prepared = watcher->future().takeResult();
        watcher->deleteLater();
        apply(prepared);
        // A refused file of a million rows is a million strings to free:
        // that is left to a worker too.
        static_cast<void>(QtConcurrent::run([leftover = std::move(prepared)] { Q_UNUSED(leftover); }));
    });
    watcher->setFuture(QtConcurrent::run([parse = std::move(parse), base, baseChangeCount] {
        Prepared prepared{parse(), {}, 0, baseChangeCount};
        if (const auto* content = std::get_if<VocabularyCSVContent>(&prepared.parse)) {
            prepared.merged = SettingsEdits::mergeVocabularyImport(content->words, content->replacements, base);
            if (prepared.merged.added > 0)
                prepared.storedSize = prepared.merged.settings.storedSize();
        }
        return prepared;
    }));
}

void VocabularyImporter::apply(const Prepared& prepared)
{
    if (const auto* failure = std::get_if<VocabularyCSVFailure>(&prepared.parse)) {
        finish(ImportNotice::forError(*failure));
        return;
    }
    const auto& content = std::get<VocabularyCSVContent>(prepared.parse);
    if (prepared.baseChangeCount != m_settings.changeCount()) {
        // The lists changed while the worker merged: merge again against
        // the new ones, without reading the file again.
        prepareOnWorker([parse = prepared.parse] { return parse; });
        return;
    }
    if (prepared.storedSize > FileSizeLimit::jsonStore) {
        finish(ImportNotice::tooLargeToSave(prepared.storedSize));
        return;
    }
    const VocabularyImportSave save = m_settings.saveImportInBackground(prepared.merged, content.words,
                                                                        content.replacements, prepared.baseChangeCount);
    const ImportNotice counted =
        ImportNotice::forCounts(save.added, save.skipped, content.malformedRows, content.tooLongRows);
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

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
        const ImportNotice notice = apply(parse);
        --m_pending;
        emit finished(notice);
    });
    watcher->setFuture(QtConcurrent::run([path] { return VocabularyCSV::parseFile(path); }));
}

ImportNotice VocabularyImporter::apply(const VocabularyCSVParse& parse)
{
    if (const auto* error = std::get_if<VocabularyCSVImportError>(&parse))
        return ImportNotice::forError(*error);
    const auto& content = std::get<VocabularyCSVContent>(parse);
    const auto [imported, skipped] = m_settings.importVocabulary(content.words, content.replacements);
    return ImportNotice::forCounts(imported, skipped, content.malformedRows);
}

} // namespace velm

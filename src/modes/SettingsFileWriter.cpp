#include "modes/SettingsFileWriter.h"

#include "modes/DataFileSystem.h"
#include "util/Error.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <QPromise>

namespace velm {

SettingsFileWriter::SettingsFileWriter(DataFileSystem& files)
    : m_files(files), m_thread(std::make_unique<SerialExecutor>(QStringLiteral("settings writer")))
{
}

SettingsFileWriter::~SettingsFileWriter() = default;

QFuture<QString> SettingsFileWriter::write(const Settings& settings, const QString& path)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> written = promise->future();
    // The lists are shared by reference count, so the copy taken here costs
    // nothing; encoding them is left to the worker too.
    m_thread->post([promise, settings, path, &files = m_files] {
        QString failure;
        try {
            files.writeJSON(settings.toJson(), path);
        } catch (const std::exception& error) {
            logError("Could not save settings to file", error);
            failure = userFacingMessage(error);
        }
        promise->addResult(failure);
        promise->finish();
    });
    m_lastWrite = written;
    return written;
}

void SettingsFileWriter::waitForWrites()
{
    // The writes end in order, so the last one ending means all have.
    m_lastWrite.waitForFinished();
}

} // namespace velm

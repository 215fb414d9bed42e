#include "ModeFixture.h"

#include "DictationDesktop.h"
#include "SpeechEndpoint.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm::test {

namespace {

QString writeJson(const QString& path, const QJsonObject& object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
        return QStringLiteral("could not write ") + path;
    return {};
}

} // namespace

QString userDataFolder(const DictationDesktop& desktop)
{
    // A first start with no documents folder of an earlier installation
    // places the user data in the home folder.
    return QDir(desktop.home()).filePath(QStringLiteral("velmorandine"));
}

QString writeLoopbackSpeechMode(const DictationDesktop& desktop, quint16 port)
{
    const QString folder = userDataFolder(desktop);
    const QJsonObject model{
        {QStringLiteral("id"), QStringLiteral("loopback-speech")},
        {QStringLiteral("name"), QStringLiteral("Loopback speech server")},
        // A model id the catalogue knows as a speech model makes this a voice model.
        {QStringLiteral("modelID"), QStringLiteral("whisper-1")},
        {QStringLiteral("providerID"), QStringLiteral("custom")},
        {QStringLiteral("format"), QStringLiteral("openai")},
        {QStringLiteral("hostScheme"), QStringLiteral("http")},
        {QStringLiteral("hostURL"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("hostPort"), int(port)},
        {QStringLiteral("completionPath"), QString::fromLatin1(SpeechEndpoint::kPath)},
        {QStringLiteral("APIKey"), QStringLiteral("loopback-key")},
    };
    QString error = writeJson(QDir(folder).filePath(QStringLiteral("models/loopback-speech.json")), model);
    if (!error.isEmpty())
        return error;
    const QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("default")},
        {QStringLiteral("name"), QStringLiteral("Default")},
        {QStringLiteral("type"), QStringLiteral("voice")},
        {QStringLiteral("voiceModelID"), QStringLiteral("loopback-speech")},
        {QStringLiteral("language"), QStringLiteral("en")},
        {QStringLiteral("languageModelID"), QString()},
        {QStringLiteral("version"), 1},
    };
    return writeJson(QDir(folder).filePath(QStringLiteral("modes/default.json")), mode);
}

} // namespace velm::test

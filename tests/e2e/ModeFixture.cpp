/*
 * Builds the on-disk state that the application under test finds at its first start: model and
 * mode JSON files under the user data folder, and an INI file of user defaults under the config
 * folder. writeLoopbackSpeechMode lays the base; the meeting, realtime and local variants call it
 * first and then overwrite single files or keys, so in each of them the later write wins. Files
 * refer to each other by plain strings: a mode names its model by id, and the defaults name the
 * active mode by key. Errors travel as strings, where an empty one means success, and each step
 * returns at the first failure.
 */
#include "ModeFixture.h"

#include "DictationDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace velm::test {

namespace {

/// The meeting mode as a user sets it by hand in its mode file.
QJsonObject meetingMode(const QString& voiceModelID)
{
    // The language model id must match the chat model file that writeLoopbackMeetingMode stores.
    // Only the voice model varies, so the realtime variant can rewrite the whole file with another
    // id and keep the rest equal.
    return {
        {QStringLiteral("key"), QStringLiteral("system-meeting")},
        {QStringLiteral("name"), QStringLiteral("Meeting")},
        {QStringLiteral("type"), QStringLiteral("meeting")},
        {QStringLiteral("voiceModelID"), voiceModelID},
        {QStringLiteral("languageModelID"), QStringLiteral("E2E-CHAT")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
}

} // namespace

// Opening with WriteOnly truncates, so a second call on the same path replaces the old content
// completely. The variants below rely on this when they rewrite a mode file that the base has just
// made.
QString writeJsonFile(const QString& path, const QJsonObject& object)
{
    // QFile creates no missing folders, and on a fresh desktop neither the models nor the modes
    // folder has to exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QFile::write returns -1 on an error and otherwise the number of bytes, hence the test for a
    // negative value. The file is closed when it leaves scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
        return QStringLiteral("could not write ") + path;
    return {};
}

QJsonObject loopbackModel(const QString& id, const QString& name, const QString& modelID, quint16 port)
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("providerID"), QStringLiteral("custom")},
        {QStringLiteral("modelID"), modelID},
        {QStringLiteral("APIKey"), QString()},
        {QStringLiteral("APIKeyEncrypted"), false},
        {QStringLiteral("hostScheme"), QStringLiteral("http")},
        {QStringLiteral("hostURL"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("hostPort"), int(port)},
    };
}

// The parent of this folder is the home folder, the same one that the defaults store as
// appFolderDirectory. The two have to change together, or the application would be pointed away
// from the files written here.
QString userDataFolder(const DictationDesktop& desktop)
{
    return QDir(desktop.home()).filePath(QStringLiteral("velmorandine"));
}

QString writeLoopbackSpeechMode(const DictationDesktop& desktop, quint16 port)
{
    const QString folder = userDataFolder(desktop);
    // A speech model id of the OpenAI-compatible route makes this a voice model.
    const QJsonObject model = loopbackModel(QStringLiteral("E2E-VOICE"), QStringLiteral("Loopback speech"),
                                            QStringLiteral("whisper-1"), port);
    // The file name repeats the model's id, and the mode below refers to that id, not to the
    // display name.
    QString error = writeJsonFile(QDir(folder).filePath(QStringLiteral("models/E2E-VOICE.json")), model);
    if (!error.isEmpty())
        return error;
    const QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("e2e")},
        {QStringLiteral("name"), QStringLiteral("Loopback")},
        {QStringLiteral("type"), QStringLiteral("voice")},
        {QStringLiteral("voiceModelID"), QStringLiteral("E2E-VOICE")},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
    error = writeJsonFile(QDir(folder).filePath(QStringLiteral("modes/e2e.json")), mode);
    if (!error.isEmpty())
        return error;

    // The user defaults: QSettings INI in the user scope ($XDG_CONFIG_HOME/<organisation>/<application>.ini).
    const QString defaultsPath = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    // Unlike the JSON files, the INI file does not go through writeJsonFile, so its folder is made
    // here.
    QDir().mkpath(QFileInfo(defaultsPath).absolutePath());
    QSettings defaults(defaultsPath, QSettings::IniFormat);
    defaults.setValue(QStringLiteral("appFolderDirectory"), desktop.home());
    // Both mode keys name the mode file written above. Variants that replace modes/e2e.json keep
    // the key "e2e", so this selection stays valid for them.
    defaults.setValue(QStringLiteral("activeModeKey"), QStringLiteral("e2e"));
    defaults.setValue(QStringLiteral("lastSelectedModeKey"), QStringLiteral("e2e"));
    // Calls to the product's own service stay on the loopback interface (and fail there).
    defaults.setValue(QStringLiteral("apiBaseURL"), QStringLiteral("http://127.0.0.1:9/"));
    defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
    defaults.setValue(QStringLiteral("completedOnboarding"), true);
    // The meetings tour opens over the settings window on the Meetings
    // page's first visit; only the tour's own test wants that.
    defaults.setValue(QStringLiteral("meetingsOnboardingShown"), true);
    // Push-to-talk on F9 (Mac key code 101), held while speaking.
    defaults.setValue(QStringLiteral("pushToTalkEnabled"), true);
    defaults.setValue(QStringLiteral("KeyboardShortcuts_pushToTalk"),
                      QStringLiteral(R"({"carbonKeyCode":101,"carbonModifiers":0,"mouseButtonNumbers":[],)"
                                     R"("modifierKeyCodes":[]})"));
    // Forces the values to disk now; status() tells of a failed write only after the attempt. The
    // application is another process and reads the file, not this object.
    defaults.sync();
    return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write ") + defaultsPath;
}

QString writeLoopbackMeetingMode(const DictationDesktop& desktop, quint16 speechPort, quint16 chatPort)
{
    // The base comes first because it also writes the speech model that the meeting mode names and
    // the defaults. The voice mode "e2e" stays the active one; the meeting mode is added beside
    // it.
    QString error = writeLoopbackSpeechMode(desktop, speechPort);
    if (!error.isEmpty())
        return error;
    const QString folder = userDataFolder(desktop);
    const QJsonObject chat = loopbackModel(QStringLiteral("E2E-CHAT"), QStringLiteral("Loopback chat"),
                                           QStringLiteral("loopback-chat"), chatPort);
    error = writeJsonFile(QDir(folder).filePath(QStringLiteral("models/E2E-CHAT.json")), chat);
    if (!error.isEmpty())
        return error;
    return writeJsonFile(QDir(folder).filePath(QStringLiteral("modes/system-meeting.json")),
                         meetingMode(QStringLiteral("E2E-VOICE")));
}

QString writeLoopbackRealtimeMeetingMode(const DictationDesktop& desktop, quint16 streamPort, quint16 keyPort,
                                         quint16 chatPort)
{
    // The speech port is fixed at 9 here, as the meeting's voice runs over the stream instead. The
    // chat model written by this call is kept.
    QString error = writeLoopbackMeetingMode(desktop, 9, chatPort);
    if (!error.isEmpty())
        return error;
    // Replaces the meeting mode file from the call above; only its voice model id differs.
    error = writeJsonFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/system-meeting.json")),
                          meetingMode(QStringLiteral("vl-deepgram-nova-3")));
    if (!error.isEmpty())
        return error;
    const QString defaultsPath = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    QSettings defaults(defaultsPath, QSettings::IniFormat);
    defaults.setValue(QStringLiteral("apiBaseURL"), QStringLiteral("http://127.0.0.1:%1/").arg(keyPort));
    defaults.setValue(QStringLiteral("deepgramRealtimeBaseURL"), QStringLiteral("ws://127.0.0.1:%1").arg(streamPort));
    defaults.sync();
    return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write ") + defaultsPath;
}

QString writeLoopbackRealtimeDictationMode(const DictationDesktop& desktop, quint16 streamPort, quint16 keyPort)
{
    QString error = writeLoopbackSpeechMode(desktop, 9);
    if (!error.isEmpty())
        return error;
    // Takes the place of the base's mode under the same key, so it is active without touching the
    // defaults. A test that looks for the mode by name must expect "Live", not "Loopback".
    const QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("e2e")},
        {QStringLiteral("name"), QStringLiteral("Live")},
        {QStringLiteral("type"), QStringLiteral("voice")},
        {QStringLiteral("voiceModelID"), QStringLiteral("vl-deepgram-nova-3")},
        {QStringLiteral("language"), QStringLiteral("en")},
        {QStringLiteral("realtimeOutput"), true},
    };
    error = writeJsonFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/e2e.json")), mode);
    if (!error.isEmpty())
        return error;
    const QString defaultsPath = QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini"));
    QSettings defaults(defaultsPath, QSettings::IniFormat);
    defaults.setValue(QStringLiteral("apiBaseURL"), QStringLiteral("http://127.0.0.1:%1/").arg(keyPort));
    defaults.setValue(QStringLiteral("deepgramRealtimeBaseURL"), QStringLiteral("ws://127.0.0.1:%1").arg(streamPort));
    defaults.sync();
    return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write ") + defaultsPath;
}

// Adds a model file only: no mode uses it and the defaults stay untouched, so it can be called
// before or after the functions that write a mode.
QString writeSecondSpeechModel(const DictationDesktop& desktop, quint16 port)
{
    return writeJsonFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("models/E2E-SECOND.json")),
                         loopbackModel(QStringLiteral("E2E-SECOND"), QStringLiteral("Second speech server"),
                                       QStringLiteral("whisper-1"), port));
}

QString writeLocalWhisperMode(const DictationDesktop& desktop, const QString& modelID, const QString& modelFile)
{
    QString error = writeLoopbackSpeechMode(desktop, 9);
    if (!error.isEmpty())
        return error;
    const QJsonObject mode{
        {QStringLiteral("key"), QStringLiteral("e2e")},     {QStringLiteral("name"), QStringLiteral("Local whisper")},
        {QStringLiteral("type"), QStringLiteral("voice")},  {QStringLiteral("voiceModelID"), modelID},
        {QStringLiteral("language"), QStringLiteral("en")},
    };
    error = writeJsonFile(QDir(userDataFolder(desktop)).filePath(QStringLiteral("modes/e2e.json")), mode);
    if (!error.isEmpty())
        return error;
    const QString supportFolder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine"));
    QDir().mkpath(supportFolder);
    // The model id becomes part of the file name: "base.en" gives "ggml-base.en.bin". The mode
    // above carries the same id.
    const QString target = QDir(supportFolder).filePath(QStringLiteral("ggml-%1.bin").arg(modelID));
    // QFile::copy refuses to overwrite an existing file, so an older copy has to go first. When
    // there is none, remove() just returns false, which does not matter here.
    QFile::remove(target);
    return QFile::copy(modelFile, target) ? QString() : QStringLiteral("could not copy ") + modelFile;
}

} // namespace velm::test

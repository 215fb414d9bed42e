/*
 * Runs adapter commands as coroutines and reduces their outcome to a bool or to nothing. Each
 * command goes through runAdapter(), which throws when there is no usable adapter or when the exit
 * status is not zero. The public calls catch that error, log it and finish normally. A caller of
 * isPlaying() therefore cannot tell "nothing plays" from "could not ask".
 */
#include "audio/MediaRemote.h"

#include "platform/MediaRemoteAdapter.h"
#include "util/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <qcoro/qcorotask.h>

namespace velm {

std::optional<MediaStatus> MediaStatus::fromJson(const QByteArray& json, QString* error)
{
    // Callers may pass no error string. On success the string is left untouched, so it says
    // something only when the result is empty.
    const auto fail = [error](const QString& reason) -> std::optional<MediaStatus> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonValue playing = document.object().value(QLatin1String("playing"));
    // Only JSON true and false pass: {"playing": 1} and {"playing": "true"} are refused as not a
    // Bool, while {} is reported as a missing key.
    if (!playing.isBool())
        return fail(playing.isUndefined() ? QStringLiteral("no value for key \"playing\"")
                                          : QStringLiteral("\"playing\" is not a Bool"));
    return MediaStatus{playing.toBool()};
}

QString MediaStatus::description() const
{
    return QStringLiteral("MediaStatus(playing: %1)").arg(playing ? QStringLiteral("true") : QStringLiteral("false"));
}

QString MediaRemoteError::localizedDescription() const
{
    return m_kind == Kind::noScript ? QStringLiteral("noScript") : QStringLiteral("runtimeErr");
}

// The adapter is not owned and has to outlive the calls made through this object.
MediaRemote::MediaRemote(MediaRemoteAdapter* adapter) : m_adapter(adapter) {}

// The words are taken by value so that the coroutine frame owns them; a reference could dangle
// once the caller's temporary list is gone.
QCoro::Task<QString> MediaRemote::runAdapter(QStringList commandWords)
{
    if (!m_adapter || !m_adapter->isAvailable()) {
        // No adapter to run: the desktop offers no way to reach its players.
        logErrorMessage("MR: Could not find script");
        throw MediaRemoteError(MediaRemoteError::Kind::noScript);
    }
    auto running = m_adapter->run(std::move(commandWords));
    const MediaAdapterOutcome outcome = co_await std::move(running);
    const QString output = outcome.output.trimmed();
    // The exit status alone decides about failure. Text on the error stream with status 0 is
    // ignored.
    if (outcome.status != 0) {
        logErrorMessage("MR error: " + QString::number(outcome.status) + " err=" + outcome.error.trimmed());
        throw MediaRemoteError(MediaRemoteError::Kind::runtimeErr);
    }
    co_return output;
}

QCoro::Task<bool> MediaRemote::isPlaying()
{
    QString output;
    try {
        auto running = runAdapter({QStringLiteral("get")});
        output = co_await std::move(running);
    } catch (const MediaRemoteError& error) {
        logErrorMessage("isPlayingMedia decode failed:", error);
        co_return false;
    }
    // The output is already trimmed, so an adapter that succeeds but prints only a line break ends
    // here rather than as a JSON parse error.
    if (output.isEmpty()) {
        logErrorMessage("isPlayingMedia: no JSON output");
        co_return false;
    }
    QString reason;
    const auto status = MediaStatus::fromJson(output.toUtf8(), &reason);
    if (!status) {
        logErrorMessage("isPlayingMedia decode failed:", reason);
        co_return false;
    }
    logErrorMessage("isPlayingMedia status:", status->description());
    co_return status->playing;
}

QCoro::Task<void> MediaRemote::pause()
{
    try {
        // Differs from play() only in the number after "send".
        auto running = runAdapter({QStringLiteral("send"), QStringLiteral("1")});
        // The output is dropped, but the wait matters: when pause() finishes, the adapter has
        // finished too, or its failure has been logged.
        co_await std::move(running);
    } catch (const MediaRemoteError&) {
        logErrorMessage("Could not pause media");
    }
}

QCoro::Task<void> MediaRemote::play()
{
    try {
        auto running = runAdapter({QStringLiteral("send"), QStringLiteral("0")});
        co_await std::move(running);
    } catch (const MediaRemoteError&) {
        logErrorMessage("Could not play media");
    }
}

} // namespace velm

/*
 * Gives the views a video player without linking them to Qt Multimedia. makeMediaVideoPlayer asks
 * for the module's factory, which is loaded on first use and then kept in one function-local
 * state, and wraps the playback it creates in a VideoPlayer. If loading fails, the caller still
 * gets a player, one that only reports failure. The shared state has no lock.
 */
#include "ui/content/video/VideoPlaybackModule.h"

#include "ui/content/video/VideoPlayer.h"
#include "util/Logger.h"
#include "util/ModuleSearchPaths.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace velm {

namespace {

// A set factory means the module is loaded; a null one makes the next factory() call search again.
// An empty searchPaths stands for the default places.
struct ModuleState {
    QStringList searchPaths;
    std::unique_ptr<QPluginLoader> loader;
    VideoPlaybackFactory* factory = nullptr;
    QString error;
};

// Built on first use, so it does not depend on the order in which static objects are initialized.
ModuleState& state()
{
    static ModuleState moduleState;
    return moduleState;
}

void writeToLogger(bool isError, const QString& line)
{
    if (isError)
        logErrorMessage(line);
    else
        logMessage(line);
}

/// The player over the module's playback: the module's events become the
/// player's signals.
class ModuleVideoPlayer final : public VideoPlayer {
public:
    ModuleVideoPlayer(VideoPlaybackFactory& factory, const QString& path, bool loops)
    {
        VideoPlayback::Events events;
        // The callbacks capture this, which holds because the playback is a member and is
        // destroyed before the QObject base whose signals they emit.
        events.frameChanged = [this] { emit frameChanged(); };
        events.reachedEnd = [this] { emit reachedEnd(); };
        events.failed = [this](const QString& reason) { emit failed(reason); };
        m_playback = factory.createPlayback(path, loops, std::move(events));
    }

    void play() override { m_playback->play(); }
    void pause() override { m_playback->pause(); }
    bool isPlaying() const override { return m_playback->isPlaying(); }
    QImage currentFrame() const override { return m_playback->currentFrame(); }

private:
    std::unique_ptr<VideoPlayback> m_playback;
};

/// Without the module a video is a file that cannot be played: its view
/// finishes as failed and shows no picture.
class UnavailableVideoPlayer final : public VideoPlayer {
public:
    explicit UnavailableVideoPlayer(const QString& reason)
    {
        // Reported on the next turn, so the owner has connected by then.
        QMetaObject::invokeMethod(
            this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
    }

    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    QImage currentFrame() const override { return {}; }
};

} // namespace

QString VideoPlaybackModule::fileName()
{
    return QStringLiteral(VELM_VIDEO_MODULE_FILE_NAME);
}

QStringList VideoPlaybackModule::searchPaths()
{
    if (!state().searchPaths.isEmpty())
        return state().searchPaths;
    return moduleSearchPaths(QCoreApplication::applicationDirPath(), fileName(),
                             QStringLiteral(VELM_VIDEO_MODULE_BUILD_PATH), QStringLiteral(VELM_BUILD_ROOT));
}

void VideoPlaybackModule::setSearchPaths(const QStringList& paths)
{
    // Looked for again at the next video; a loaded module stays loaded.
    state().searchPaths = paths;
    // The loader is left alone, and destroying a QPluginLoader later does not unload its plugin
    // either, so playbacks already made keep their code.
    state().factory = nullptr;
}

VideoPlaybackFactory* VideoPlaybackModule::factory()
{
    ModuleState& module = state();
    if (module.factory)
        return module.factory;
    LoadedModule<VideoPlaybackFactory> loaded = loadModule<VideoPlaybackFactory>(searchPaths());
    if (loaded.instance) {
        // The writer goes in before the factory is handed out, because the plugin passes it on
        // when a playback is created.
        loaded.instance->setLogWriter(&writeToLogger);
        module.loader = std::move(loaded.loader);
        module.factory = loaded.instance;
        // Clears the message of an earlier failed attempt, so loadError() describes the latest
        // load.
        module.error.clear();
        logMessage("Video module loaded from", loaded.path);
        return loaded.instance;
    }
    module.error =
        QStringLiteral("The video module could not be loaded (%1)").arg(loaded.tried.join(QStringLiteral("; ")));
    logErrorMessage(module.error);
    return nullptr;
}

QString VideoPlaybackModule::loadError()
{
    return state().error;
}

std::unique_ptr<VideoPlayer> makeMediaVideoPlayer(const QString& path, bool loops)
{
    // Asked for each new player, so a failed load is tried again with the next one.
    if (VideoPlaybackFactory* factory = VideoPlaybackModule::factory())
        return std::make_unique<ModuleVideoPlayer>(*factory, path, loops);
    return std::make_unique<UnavailableVideoPlayer>(QStringLiteral("the video module is missing"));
}

} // namespace velm

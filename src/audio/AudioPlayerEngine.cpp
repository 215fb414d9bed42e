#include "audio/AudioPlayerEngine.h"

#include "audio/MediaDecoder.h"
#include "audio/WavIO.h"
#include "platform/AudioPlayback.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <qcoro/qcorotask.h>

namespace velm {

AudioPlayerEngine::AudioPlayerEngine()
    : m_queue(std::make_unique<SerialExecutor>(QStringLiteral("com.velmorandine.AudioPlayerEngine")))
{
}

AudioPlayerEngine::~AudioPlayerEngine()
{
    // The players belong to the worker's thread: they go there, before it ends.
    m_queue->post([state = &m_state] {
        for (auto& [identifier, player] : state->players)
            player->pause();
        state->players.clear();
    });
    m_queue.reset();
}

void AudioPlayerEngine::play(const QString& identifier, std::optional<float> volume)
{
    m_queue->post([state = &m_state, identifier, volume] {
        const auto found = state->players.find(identifier);
        if (found == state->players.end()) {
            logErrorMessage("Sound with identifier '" + identifier + "' not found");
            return;
        }
        AudioPlayback& player = *found->second;
        if (player.isPlaying())
            return;
        player.setVolume(volume.value_or(state->volume));
        player.setCurrentTime(0);
        if (!player.play())
            logErrorMessage("Sound '" + identifier + "' failed to play");
    });
}

void AudioPlayerEngine::stop(const QString& identifier)
{
    m_queue->post([state = &m_state, identifier] {
        const auto found = state->players.find(identifier);
        if (found != state->players.end())
            found->second->pause();
    });
}

void AudioPlayerEngine::setVolume(float volume)
{
    m_queue->post([state = &m_state, volume] {
        state->volume = volume;
        for (auto& [identifier, player] : state->players) {
            if (player->isPlaying())
                player->setVolume(volume);
        }
    });
}

void AudioPlayerEngine::stopAll()
{
    m_queue->post([state = &m_state] {
        for (auto& [identifier, player] : state->players)
            player->pause();
    });
}

namespace {

/// The sound effects are the program's own PCM WAV files: read directly, so
/// that preloading them at launch does not load the media codec module.
/// Anything else goes through the media decoder. Throws MediaDecodeError.
DecodedAudio decodeSound(const QString& path)
{
    if (const auto format = WavIO::readFormat(path); format && format->channels > 0 && format->sampleRate > 0) {
        if (auto samples = WavIO::readSamples(path))
            return DecodedAudio{std::move(*samples), format->sampleRate, format->channels};
    }
    return MediaDecoder::decode(path, {});
}

} // namespace

QCoro::Task<void> AudioPlayerEngine::preload(std::vector<SoundFile> files, PlayerFactory makePlayer)
{
    auto loading = m_queue->run([state = &m_state, files = std::move(files), makePlayer = std::move(makePlayer)] {
        for (const SoundFile& file : files) {
            QString reason;
            try {
                DecodedAudio audio = decodeSound(file.path);
                std::unique_ptr<AudioPlayback> player = makePlayer();
                const AudioPlayback::Format format{double(audio.sampleRate), uint32_t(audio.channels)};
                if (player && player->load(std::move(audio.samples), format)) {
                    state->players[file.identifier] = std::move(player);
                    continue;
                }
                reason = QStringLiteral("the sound server cannot play it");
            } catch (const std::exception& error) {
                reason = localizedDescriptionOf(error);
            }
            logErrorMessage("Failed to preload " + file.identifier + ": " + reason);
        }
    });
    co_await std::move(loading);
}

QCoro::Task<void> AudioPlayerEngine::flush()
{
    auto flushing = m_queue->run([] {});
    co_await std::move(flushing);
}

QCoro::Task<float> AudioPlayerEngine::volume()
{
    auto reading = m_queue->run([state = &m_state] { return state->volume; });
    const float value = co_await std::move(reading);
    co_return value;
}

} // namespace velm

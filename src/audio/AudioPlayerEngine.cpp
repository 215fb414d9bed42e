/*
 * Turns calls from other threads into tasks on one serial worker, where the map of players and the
 * volume are read and changed. Preloading decodes files and fills the map; playing, stopping and
 * volume changes look players up there, so a play queued ahead of its sound's preload finds
 * nothing. Calls that need an answer await their task, the others post it and return. Tasks hold a
 * raw pointer to the shared state, so the worker has to end before that state goes away.
 */
#include "audio/AudioPlayerEngine.h"

#include "audio/MediaDecoder.h"
#include "audio/WavIO.h"
#include "platform/AudioPlayback.h"
#include "util/Logger.h"
#include "util/SerialExecutor.h"

#include <qcoro/qcorotask.h>

#include <variant>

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
    // Ends the worker while m_state still exists, since queued tasks point into it.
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
        // A repeat during playback is dropped whole: the sound is not rewound and the requested
        // volume is not applied.
        if (player.isPlaying())
            return;
        // Set on every start because setVolume skips idle players. With an engine volume of 0.5, a
        // play without its own volume gets 0.5 and one that asks for 0.2 gets 0.2.
        player.setVolume(volume.value_or(state->volume));
        player.setCurrentTime(0);
        if (!player.play())
            logErrorMessage("Sound '" + identifier + "' failed to play");
    });
}

void AudioPlayerEngine::stop(const QString& identifier)
{
    // An unknown identifier is ignored without a log line, unlike in play. Pausing is enough to
    // stop, as play rewinds to 0 before it starts a player.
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

struct Sound {
    std::variant<std::vector<float>, std::vector<std::int16_t>> samples;
    AudioPlayback::Format format;
};

/// The sound effects are the program's own PCM WAV files: read directly, so
/// that preloading them at launch does not load the media codec module; the
/// 16-bit ones stay 16-bit, half the memory of floats for as long as their
/// players hold them. Anything else goes through the media decoder. Throws
/// MediaDecodeError.
Sound decodeSound(const QString& path)
{
    if (const auto wav = WavIO::readFormat(path); wav && wav->channels > 0 && wav->sampleRate > 0) {
        const AudioPlayback::Format format{double(wav->sampleRate), uint32_t(wav->channels)};
        // When the 16-bit read fails, control does not try the float read below but drops to the
        // media decoder.
        if (wav->formatTag == 1 && wav->bitsPerSample == 16) {
            if (auto samples = WavIO::readPcm16Samples(path))
                return Sound{std::move(*samples), format};
        } else if (auto samples = WavIO::readSamples(path)) {
            return Sound{std::move(*samples), format};
        }
    }
    DecodedAudio audio = MediaDecoder::decode(path, {});
    return Sound{std::move(audio.samples), {double(audio.sampleRate), uint32_t(audio.channels)}};
}

} // namespace

QCoro::Task<void> AudioPlayerEngine::preload(std::vector<SoundFile> files, PlayerFactory makePlayer)
{
    auto loading = m_queue->run([state = &m_state, files = std::move(files), makePlayer = std::move(makePlayer)] {
        for (const SoundFile& file : files) {
            QString reason;
            try {
                Sound sound = decodeSound(file.path);
                std::unique_ptr<AudioPlayback> player = makePlayer();
                // Generic so that one lambda serves both sample types of the variant; the samples
                // are moved out, so it can run once per sound.
                const auto load = [&](auto& samples) { return player->load(std::move(samples), sound.format); };
                // The null check must come first, because load dereferences the player.
                if (player && std::visit(load, sound.samples)) {
                    // A repeated identifier replaces the earlier player; a file that fails leaves
                    // an earlier one in place.
                    state->players[file.identifier] = std::move(player);
                    continue;
                }
                reason = QStringLiteral("the sound server cannot play it");
            } catch (const std::exception& error) {
                // Caught inside the loop, so one bad file does not end the batch.
                reason = localizedDescriptionOf(error);
            }
            logErrorMessage("Failed to preload " + file.identifier + ": " + reason);
        }
    });
    co_await std::move(loading);
}

QCoro::Task<void> AudioPlayerEngine::flush()
{
    // The empty task runs behind those queued earlier, so its completion shows that they have run.
    auto flushing = m_queue->run([] {});
    co_await std::move(flushing);
}

QCoro::Task<float> AudioPlayerEngine::volume()
{
    // Read through the queue, so setVolume calls made earlier are applied first.
    auto reading = m_queue->run([state = &m_state] { return state->volume; });
    const float value = co_await std::move(reading);
    co_return value;
}

} // namespace velm

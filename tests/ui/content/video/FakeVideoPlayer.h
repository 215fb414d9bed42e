#pragma once

#include "ui/content/video/VideoPlayer.h"

namespace velm::test {

/// A player that decodes nothing: the test ends or fails it by hand.
class FakeVideoPlayer final : public VideoPlayer {
public:
    void play() override
    {
        ++plays;
        playing = true;
    }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    QImage currentFrame() const override { return frame; }

    void end() { emit reachedEnd(); }
    void fail() { emit failed(QStringLiteral("scripted failure")); }
    void showFrame(const QImage& image)
    {
        frame = image;
        emit frameChanged();
    }

    int plays = 0;
    bool playing = false;
    QImage frame;
};

/// A factory that hands out fake players and remembers the last one.
struct FakePlayerFactory {
    FakeVideoPlayer* last = nullptr;
    QStringList paths;

    VideoPlayerFactory factory()
    {
        return [this](const QString& path, bool) {
            auto player = std::make_unique<FakeVideoPlayer>();
            last = player.get();
            paths.append(path);
            return player;
        };
    }
};

} // namespace velm::test

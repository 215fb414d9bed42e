#pragma once

#include <QProcess>
#include <QString>

#include <cstdint>
#include <vector>

namespace velm::test {

class DictationDesktop;

/// Records what the desktop's speakers (the sound server's null sink) play,
/// through the sink's monitor, as 48 kHz mono 16-bit samples: the evidence
/// that a sound reached the sound server.
class SpeakerRecorder {
public:
    static constexpr int kSampleRate = 48000;

    explicit SpeakerRecorder(const DictationDesktop& desktop);
    ~SpeakerRecorder();
    SpeakerRecorder(const SpeakerRecorder&) = delete;
    SpeakerRecorder& operator=(const SpeakerRecorder&) = delete;

    /// Starts recording; false when the recorder did not start.
    bool start();
    /// Ends the recording and returns everything recorded.
    std::vector<int16_t> stop();
    /// What is recorded so far, while the recording goes on.
    std::vector<int16_t> recorded() const;

private:
    QString outputPath() const;

    const DictationDesktop& m_desktop;
    QProcess m_process;
};

/// The application's generated sound effect `name` ("StartClassic", ...) as
/// 16-bit mono samples at 48 kHz; empty when the file is missing or not such a WAV.
std::vector<int16_t> applicationSoundEffect(const QString& name);

/// The highest normalised cross-correlation (-1 to 1) of `sound` against any
/// stretch of `recording` that carries some sound; 0 when none does.
double bestMatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& sound);

/// As bestMatch, with `sound` cut in `pieces` parts matched one by one, each
/// near where the one before it was found: the mean of their matches. A
/// loaded machine's sound server can drop or delay a few milliseconds of a
/// sound, which shifts the rest of it and spoils a match of the whole.
double bestMatchInPieces(const std::vector<int16_t>& recording, const std::vector<int16_t>& sound, int pieces = 4);

} // namespace velm::test

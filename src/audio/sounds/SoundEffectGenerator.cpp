// Makes the application's sound effects and the onboarding music as 16-bit
// mono WAV files, so that no recorded sound has to be carried in the tree.
// Usage: velm_sound_generator <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Samples = std::vector<double>;

/// One sine note with a soft attack and an exponential decay, added into
/// `out` at `start` seconds. `glideTo` bends the pitch linearly over the note.
void addNote(Samples& out, double start, double length, double frequency, double gain, double decay, double glideTo = 0,
             double overtone = 0.15)
{
    const auto first = std::size_t(start * kSampleRate);
    const auto count = std::size_t(length * kSampleRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    const double attack = 0.006;
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        const double pitch = glideTo > 0 ? frequency + (glideTo - frequency) * (t / length) : frequency;
        phase += kTwoPi * pitch / kSampleRate;
        double envelope = std::exp(-t * decay);
        if (t < attack)
            envelope *= t / attack;
        // The last 5 ms fade to zero so that no note ends in a click.
        const double tail = length - t;
        if (tail < 0.005)
            envelope *= tail / 0.005;
        out[first + i] += gain * envelope * (std::sin(phase) + overtone * std::sin(2 * phase));
    }
}

bool writeWav(const std::filesystem::path& path, const Samples& samples)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    const auto put16 = [&file](uint16_t value) {
        const char bytes[2] = {char(value & 0xff), char(value >> 8)};
        file.write(bytes, 2);
    };
    const auto put32 = [&file](uint32_t value) {
        const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                               char(value >> 24)};
        file.write(bytes, 4);
    };
    const auto dataBytes = uint32_t(samples.size() * 2);
    file.write("RIFF", 4);
    put32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kSampleRate);
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(dataBytes);
    for (double sample : samples)
        put16(uint16_t(int16_t(std::lround(std::clamp(sample, -1.0, 1.0) * 32767))));
    return bool(file);
}

Samples startSound()
{
    Samples out;
    addNote(out, 0.00, 0.09, 659.25, 0.35, 18); // E5
    addNote(out, 0.07, 0.14, 987.77, 0.35, 16); // B5
    return out;
}

Samples stopSound()
{
    Samples out;
    addNote(out, 0.00, 0.09, 987.77, 0.35, 18);
    addNote(out, 0.07, 0.14, 659.25, 0.35, 16);
    return out;
}

Samples startClassicSound()
{
    Samples out;
    addNote(out, 0.0, 0.12, 600, 0.4, 14, 900, 0.05);
    return out;
}

Samples stopClassicSound()
{
    Samples out;
    addNote(out, 0.0, 0.12, 900, 0.4, 14, 600, 0.05);
    return out;
}

Samples notificationSound()
{
    Samples out;
    addNote(out, 0.00, 0.30, 1046.50, 0.3, 9, 0, 0.3); // C6
    addNote(out, 0.11, 0.34, 1567.98, 0.3, 8, 0, 0.3); // G6
    return out;
}

Samples errorNotificationSound()
{
    Samples out;
    addNote(out, 0.00, 0.22, 440.00, 0.4, 10, 0, 0.25); // A4
    addNote(out, 0.15, 0.30, 349.23, 0.4, 8, 0, 0.25);  // F4
    return out;
}

Samples noResultSound()
{
    Samples out;
    addNote(out, 0.00, 0.10, 392.00, 0.4, 22, 370, 0.1);
    addNote(out, 0.12, 0.16, 392.00, 0.4, 18, 330, 0.1);
    return out;
}

/// The short alert of warning windows: two quick soft knocks on one pitch.
Samples alertSound()
{
    Samples out;
    addNote(out, 0.00, 0.08, 880.00, 0.35, 30); // A5
    addNote(out, 0.09, 0.10, 880.00, 0.30, 26);
    return out;
}

/// Eight seconds of soft arpeggios over four chords, for the onboarding.
Samples loopMusic()
{
    Samples out;
    const double chords[4][3] = {
        {261.63, 329.63, 392.00}, // C
        {220.00, 261.63, 329.63}, // Am
        {174.61, 220.00, 261.63}, // F
        {196.00, 246.94, 293.66}, // G
    };
    for (int bar = 0; bar < 4; ++bar) {
        const double barStart = bar * 2.0;
        addNote(out, barStart, 2.0, chords[bar][0] / 2, 0.12, 1.2, 0, 0.3);
        for (int step = 0; step < 8; ++step) {
            const double frequency = chords[bar][step % 3] * (step >= 4 ? 2 : 1);
            addNote(out, barStart + step * 0.25, 0.5, frequency, 0.08, 5, 0, 0.2);
        }
    }
    out.resize(std::size_t(8.0 * kSampleRate));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const struct {
        const char* name;
        Samples (*make)();
    } sounds[] = {
        {"Start", startSound},
        {"Stop", stopSound},
        {"Notification", notificationSound},
        {"NotificationError", errorNotificationSound},
        {"noResult1", noResultSound},
        {"StartClassic", startClassicSound},
        {"StopClassic", stopClassicSound},
        {"Loop", loopMusic},
        {"Alert", alertSound},
    };
    for (const auto& sound : sounds) {
        const auto path = folder / (std::string(sound.name) + ".wav");
        if (!writeWav(path, sound.make())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

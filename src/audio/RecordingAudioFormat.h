#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velm {

class UserDefaults;

/// The file format of a dictation recording's audio.
enum class RecordingAudioFormat { wav, ogg };

inline constexpr std::array kAllRecordingAudioFormats{RecordingAudioFormat::wav, RecordingAudioFormat::ogg};

QString rawValue(RecordingAudioFormat format);
std::optional<RecordingAudioFormat> recordingAudioFormatFromRawValue(const QString& raw);

/// The format for a new dictation: "wav" under "dictationAudioFormat" gives
/// wav, anything else ogg. Any thread.
RecordingAudioFormat currentRecordingAudioFormat(const UserDefaults& defaults);

inline const QString kRecordingOggFileName = QStringLiteral("output.ogg");
inline const QString kRecordingWavFileName = QStringLiteral("output.wav");
inline const QString kRecordingConvertedWavFileName = QStringLiteral("output-converted.wav");
inline const QString kDictationAudioFormatKey = QStringLiteral("dictationAudioFormat");

/// "output.ogg" in the folder if it exists, else "output.wav" if that
/// exists, else none. Any thread.
std::optional<QString> recordingOggFileURL(const QString& folder);

/// The WAV file to play for a recording folder, decoding "output.ogg" into
/// "output-converted.wav" when needed (once, until the Ogg file is newer).
/// Blocks for as long as decoding takes; callers do not convert one folder
/// from two threads at once. Any thread but the main thread.
std::optional<QString> recordingPlaybackURL(const QString& folder);

} // namespace velm

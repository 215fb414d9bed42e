/*
 * Maps the dictation audio format to and from its stored text and picks the file in a recording
 * folder to use or play. Playback prefers an existing WAV file and decodes the Ogg file when no
 * up-to-date conversion is there.
 */
#include "audio/RecordingAudioFormat.h"

#include "audio/OggOpusReader.h"
#include "audio/WavFile.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace velm {

QString rawValue(RecordingAudioFormat format)
{
    return format == RecordingAudioFormat::wav ? QStringLiteral("wav") : QStringLiteral("ogg");
}

// Compares against rawValue, so both directions stay in step. The match is exact: "WAV" gives
// none.
std::optional<RecordingAudioFormat> recordingAudioFormatFromRawValue(const QString& raw)
{
    for (auto format : kAllRecordingAudioFormats) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

RecordingAudioFormat currentRecordingAudioFormat(const UserDefaults& defaults)
{
    const QVariant value = defaults.value(kDictationAudioFormatKey);
    // The type is checked first, so a stored value that merely converts to the text does not
    // count.
    if (value.typeId() == QMetaType::QString && value.toString() == QLatin1String("wav"))
        return RecordingAudioFormat::wav;
    return RecordingAudioFormat::ogg;
}

std::optional<QString> recordingOggFileURL(const QString& folder)
{
    const QDir dir(folder);
    // The order of this list is the preference.
    for (const QString& name : {kRecordingOggFileName, kRecordingWavFileName}) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> recordingPlaybackURL(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfo converted(dir.filePath(kRecordingConvertedWavFileName));
    const QFileInfo ogg(dir.filePath(kRecordingOggFileName));
    const QFileInfo wav(dir.filePath(kRecordingWavFileName));

    // output.wav wins when both originals exist; without an Ogg file the conversion goes first.
    if (wav.exists()) {
        if (ogg.exists())
            return wav.filePath();
        return converted.exists() ? converted.filePath() : wav.filePath();
    }
    // With no Ogg file to compare against, a conversion is taken whatever its age.
    if (!ogg.exists())
        return converted.exists() ? std::optional(converted.filePath()) : std::nullopt;

    const QDateTime convertedDate = converted.exists() ? converted.lastModified() : QDateTime();
    const QDateTime oggDate = ogg.lastModified();
    // Equal times count as up to date, so a conversion written within the same clock tick is not
    // repeated.
    if (convertedDate.isValid() && oggDate.isValid() && convertedDate >= oggDate)
        return converted.filePath();

    std::vector<float> samples;
    try {
        samples = OggOpusReader::decodeFile(ogg.filePath());
    } catch (const Error& error) {
        logErrorMessage("Failed to decode ogg for playback: " + error.localizedDescription());
        return std::nullopt;
    }
    // Nothing is written for an empty decode, so the next call decodes again.
    if (samples.empty())
        return std::nullopt;
    if (!writeWavFile(samples, converted.filePath(), WavFileOperation::create)) {
        logErrorMessage("Failed to decode " + ogg.fileName() + " to " + kRecordingConvertedWavFileName);
        return std::nullopt;
    }
    return converted.filePath();
}

} // namespace velm

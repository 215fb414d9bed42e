#include "audio/RecordedFileDecoder.h"

#include "audio/MediaDecoder.h"
#include "audio/OggOpusReader.h"
#include "util/Logger.h"

#include <QFileInfo>

namespace velm {

std::vector<float> decodeRecordedFile(const QString& path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("ogg")) {
        try {
            return OggOpusReader::decodeFile(path);
        } catch (const Error& error) {
            logErrorMessage("Error reading ogg file: " + error.localizedDescription());
        }
        // Imported Ogg files may hold Vorbis, FLAC or stereo Opus, which only
        // the general decoder reads.
    }
    try {
        return MediaDecoder::decodeForTranscription(path);
    } catch (const Error& error) {
        logErrorMessage("Error: " + error.localizedDescription());
        return {};
    }
}

} // namespace velm

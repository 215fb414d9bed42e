// The stand-in chosen when whisper.cpp is not found: it compiles without the
// library and every load fails, so the context reports the engine as not
// available and callers take their failure path.
#include "transcription/whisper/WhisperEngine.h"

#include "transcription/VoiceActivityDetector.h"

namespace velm {
namespace {

class UnavailableWhisperLoader final : public WhisperLoader {
public:
    bool defaultFlashAttention() const override { return false; }
    void installAbortHandler(void (*)(const char*)) override {}
    std::unique_ptr<WhisperEngine> load(const QString&, bool) override { return nullptr; }
};

} // namespace

bool isWhisperLibraryBuilt()
{
    return false;
}

std::shared_ptr<WhisperLoader> defaultWhisperLoader()
{
    return std::make_shared<UnavailableWhisperLoader>();
}

std::unique_ptr<SpeechProbabilityModel> loadWhisperSileroModel(const QString&, int)
{
    return nullptr;
}

} // namespace velm

#pragma once

#include "dictation/LocalDictationStreams.h"

namespace velm {

class CohereTranscribeManager;
class UserDefaults;

/// Opens the conformer realtime streams of dictations with the build's
/// streaming decoder (CohereRealtimeStream), its window from the user
/// defaults and the recogniser manager's language identification. Main thread.
class CohereConformerStreamFactory final : public ConformerStreamFactory {
public:
    /// `manager` may be null: the stream then decodes without identifying the language.
    CohereConformerStreamFactory(const UserDefaults& defaults, CohereTranscribeManager* manager)
        : m_defaults(defaults), m_manager(manager)
    {
    }
    std::unique_ptr<ConformerRealtimeStream> create(ConformerStreamSettings settings) override;

private:
    const UserDefaults& m_defaults;
    CohereTranscribeManager* m_manager;
};

} // namespace velm

#pragma once

#include "meeting/notes/MeetingNotesRegeneration.h"
#include "meeting/notes/MeetingSummaryStage.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "meeting/notes/SummaryStageMeetingNotes.h"

#include <memory>

namespace velm {

class DesktopNotifications;
class LocalLanguageModelLoader;
struct CloudServices;
struct CoreServices;
struct HistoryServices;
struct LanguageModelServices;
struct ModeServices;

/// Meeting notes: the template store and the suggestions, built once; the
/// summary stage on the shared local runner and the cloud chat; the notes of
/// a stopped meeting and the regeneration of a saved meeting's notes, both
/// through that stage. A failure is told through a desktop notice.
/// Main thread only.
struct MeetingNotesServices {
    MeetingNotesServices(CoreServices& core, CloudServices& cloud, ModeServices& modes, HistoryServices& history,
                         LanguageModelServices& languageModels, LocalLanguageModelLoader& loader,
                         DesktopNotifications& notices);
    ~MeetingNotesServices();
    MeetingNotesServices(const MeetingNotesServices&) = delete;
    MeetingNotesServices& operator=(const MeetingNotesServices&) = delete;

    std::unique_ptr<MeetingTemplateManager> templates;
    std::unique_ptr<MeetingTemplateSuggestionService> suggestions;
    std::unique_ptr<VelmoLLMSummaryRunner> runner;
    std::unique_ptr<MeetingSummaryStage::Dependencies> stage;
    std::unique_ptr<SummaryStageMeetingNotes> notes;
    std::unique_ptr<MeetingNotesRegeneration> regeneration;
};

} // namespace velm

/*
 * Builds the objects that write and rewrite meeting notes, in the order in which they need each
 * other. The summary stage combines model lookup, the local runner, model loading and cloud chat;
 * both the notes written for a meeting and their regeneration use that one stage and the one
 * template manager. The services passed in are held by reference, so they must outlive these
 * objects.
 */
#include "app/MeetingNotesServices.h"

#include "app/CloudServices.h"
#include "app/CoreServices.h"
#include "app/HistoryServices.h"
#include "app/LanguageModelServices.h"
#include "app/ModeServices.h"
#include "catalog/ModelManager.h"
#include "history/HistoryManager.h"
#include "modes/ModeManager.h"
#include "platform/DesktopNotifications.h"
#include "processing/LocalLanguageModelLoader.h"

#include <QCoreApplication>
#include <QDir>

namespace velm {

namespace {

/// The meeting mode as the notes use it: diarized, bound to no application,
/// site or shortcut; none when it writes with no language model.
std::optional<Mode> notesMode(ModeManager& modes)
{
    // The changes below are made to a local copy and are not written back to the mode manager.
    Mode mode = modes.ensureSystemMode(ModeType::meeting);
    mode.diarize = true;
    mode.activationApps.clear();
    mode.activationSites.clear();
    mode.shortcut.reset();
    // Checked on the mode as it is now, so a language model removed from it later leaves
    // regeneration without a mode.
    if (!mode.usesLanguageModel())
        return std::nullopt;
    return mode;
}

} // namespace

MeetingNotesServices::MeetingNotesServices(CoreServices& core, CloudServices& cloud, ModeServices& modes,
                                           HistoryServices& history, LanguageModelServices& languageModels,
                                           LocalLanguageModelLoader& loader, DesktopNotifications& notices)
{
    ModeManager& modeManager = *modes.modes;
    // Both follow a moved user data folder: the paths are asked for at every use.
    const AppFolders& folders = core.folders;
    // The modes are read from disk when the housekeeping asks for them, not here.
    templates = std::make_unique<MeetingTemplateManager>(
        [&folders] { return folders.appSubfolder(QString::fromLatin1(MeetingTemplateManager::kFolderName)); },
        MeetingTemplateManager::Housekeeping{core.defaults,
                                             [&modeManager] { return modeManager.readModesFromDisk(); }});
    suggestions =
        std::make_unique<MeetingTemplateSuggestionService>(*cloud.api, *cloud.account, *cloud.vault, [&folders] {
            return QDir(folders.userDataFolder())
                .filePath(QString::fromLatin1(MeetingTemplateSuggestionService::kCacheFileName));
        });
    runner = std::make_unique<VelmoLLMSummaryRunner>(languageModels.localLanguageModel);
    // Takes a reference to the runner, so the runner has to be built first; the models are looked
    // up by id at each call.
    stage = std::make_unique<MeetingSummaryStage::Dependencies>(MeetingSummaryStage::Dependencies{
        [&models = *modes.models](const QString& id) { return models.languageModel(id); }, *runner,
        languageModels.leases, [&loader](Model model) { return loader.load(std::move(model), true); },
        *languageModels.cloudChat});
    // Copied into both users below; it captures only the notices, so the copies do not depend on
    // this constructor's locals.
    auto tellFailure = [&notices](const QString& reason) {
        //: Context: meetings.notice; Title of the notice when a meeting's notes could not be written.
        notices.show(
            {QCoreApplication::translate("MeetingNotesServices", "Meeting notes were not written"), reason, {}});
    };
    notes = std::make_unique<SummaryStageMeetingNotes>(
        SummaryStageMeetingNotes::Dependencies{*templates, *stage, tellFailure});
    // The mode is fetched through notesMode() at each request, so a regeneration follows edits
    // made to the meeting mode since launch.
    regeneration = std::make_unique<MeetingNotesRegeneration>(MeetingNotesRegeneration::Dependencies{
        *templates, *stage, *history.history, [&modeManager] { return notesMode(modeManager); }, &core.defaults,
        tellFailure});
}

MeetingNotesServices::~MeetingNotesServices() = default;

} // namespace velm

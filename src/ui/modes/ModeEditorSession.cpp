/*
 * Applies edits to a working copy of a mode and writes the result to the store. setName and
 * setAutoPasteOption go through edit, which changes a copy and hands it to update; there
 * consistent adjusts related fields, an unchanged result ends the call, and otherwise the working
 * copy is replaced, modeChanged goes out and save runs. adoptCreatedMode skips that path and turns
 * saving on for a mode that was being created.
 */
#include "ui/modes/ModeEditorSession.h"

#include "modes/ModeManager.h"
#include "ui/modes/TierModelLookup.h"

namespace velm {

ModeEditorSession::ModeEditorSession(Dependencies dependencies, Mode mode, bool isNewMode, Presentation presentation,
                                     QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_mode(std::move(mode)), m_isNewMode(isNewMode),
      m_presentation(presentation)
{
}

// The rules compare with `before`, so each one fires on a change and leaves an older combination
// alone.
Mode ModeEditorSession::consistent(const Mode& before, Mode after, Presentation presentation,
                                   const TierModelLookup& lookup, bool* startsSpeakerModel)
{
    const QString smallModel = QLatin1String(kSmallLocalLanguageModelID);
    auto cleansMessages = [](ModeType type) { return type == ModeType::message || type == ModeType::email; };
    if (after.voiceModelID != before.voiceModelID && after.realtimeOutput &&
        !lookup.voiceModelSupportsRealtime(after.voiceModelID))
        after.realtimeOutput = false;
    // Written before the meeting return, so the meeting settings report it too.
    if (startsSpeakerModel)
        *startsSpeakerModel = after.diarize && !before.diarize;
    if (presentation == Presentation::meeting)
        return after;
    if (after.languageModelID != before.languageModelID && after.languageModelID == smallModel) {
        if (!cleansMessages(after.type))
            after.type = ModeType::message;
        // The small model cleans up English; the dictation page keeps the
        // language its tier row chose.
        if (presentation == Presentation::mode)
            after.language = QStringLiteral("en");
    }
    // Runs after the rule above, so a newly chosen small model wins: picking it together with a
    // type that is neither message nor email gives message, and the model stays. A later change to
    // such a type swaps the model for the default.
    if (after.type != before.type && !cleansMessages(after.type) && after.languageModelID == smallModel)
        after.languageModelID = QLatin1String(kDefaultLanguageModelID);
    return after;
}

void ModeEditorSession::update(const Mode& next)
{
    bool startsSpeakerModel = false;
    const Mode adjusted = consistent(m_mode, next, m_presentation, m_deps.lookup, &startsSpeakerModel);
    // Also runs for a mode being created, although no save follows.
    if (startsSpeakerModel && m_deps.startDownload)
        m_deps.startDownload(QLatin1String(kSpeakerSeparationModelID));
    if (adjusted == m_mode)
        return;
    m_mode = adjusted;
    emit modeChanged();
    // Listeners have run by now; save reads m_mode, so it stores what an edit made by one of them
    // left there.
    if (!m_isNewMode)
        save();
}

void ModeEditorSession::edit(const std::function<void(Mode&)>& change)
{
    Mode next = m_mode;
    change(next);
    update(next);
}

void ModeEditorSession::setName(const QString& text)
{
    if (text == Mode::displayName(m_mode.name, m_mode.type))
        return;
    edit([&](Mode& mode) { mode.name = text; });
}

void ModeEditorSession::adoptCreatedMode(const Mode& created)
{
    m_mode = created;
    // Cleared before the signal, so an edit made by a listener is already saved.
    m_isNewMode = false;
    emit modeChanged();
}

void ModeEditorSession::setAutoPasteOption(AutoPasteOption option)
{
    edit([&](Mode& mode) { mode.setAutoPaste(autoPasteValue(option)); });
}

QString ModeEditorSession::voiceModelTitle() const
{
    // A model that is found but that the engine does not run falls through to the built-in lookup,
    // and in the end to its bare ID.
    if (const auto model = m_deps.lookup.voiceModel(m_mode.voiceModelID); model && m_deps.lookup.engineRuns(*model))
        return model->name;
    if (const auto builtIn = m_deps.lookup.builtInModel(m_mode.voiceModelID))
        return tr("%1 (Not available on this computer)").arg(builtIn->name);
    if (m_deps.lookup.knowsModel(m_mode.voiceModelID))
        return tr("%1 (Not available on this computer)").arg(m_mode.voiceModelID);
    return m_mode.voiceModelID;
}

void ModeEditorSession::save()
{
    const bool saved = m_deps.modes.saveMode(m_mode);
    const QString error = saved ? QString()
                                : tr("Could not save this mode: %1")
                                      .arg(m_deps.modes.lastSaveError().isEmpty() ? tr("the file could not be written")
                                                                                  : m_deps.modes.lastSaveError());
    // A repeat of the same failure stays silent; the first success after a failure empties the
    // text and signals.
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}

bool ModeEditorSession::realtimeExcludesSpeakers(const QString& voiceModelID)
{
    static const QStringList excluding{
        QStringLiteral("nvidia_parakeet-v2_476MB"), QStringLiteral("nvidia_parakeet-v3_494MB"),
        QStringLiteral("nvidia_parakeet-ja_483MB"), QStringLiteral("vl-elevenlabs-scribe")};
    return excluding.contains(voiceModelID);
}

QString ModeEditorSession::autoPasteRaw(AutoPasteOption option)
{
    switch (option) {
    case AutoPasteOption::useDefault: return QStringLiteral("useDefault");
    case AutoPasteOption::on: return QStringLiteral("on");
    case AutoPasteOption::off: return QStringLiteral("off");
    }
    return QStringLiteral("useDefault");
}

std::optional<ModeEditorSession::AutoPasteOption> ModeEditorSession::autoPasteFromRaw(const QString& raw)
{
    // Searches through autoPasteRaw, so both directions share one spelling. The match is exact:
    // "On" gives nullopt.
    for (AutoPasteOption option : {AutoPasteOption::useDefault, AutoPasteOption::on, AutoPasteOption::off})
        if (autoPasteRaw(option) == raw)
            return option;
    return std::nullopt;
}

ModeEditorSession::AutoPasteOption ModeEditorSession::autoPasteOptionOf(std::optional<bool> autoPaste)
{
    // No value and false differ: the first follows the global setting, the second is off.
    if (!autoPaste)
        return AutoPasteOption::useDefault;
    return *autoPaste ? AutoPasteOption::on : AutoPasteOption::off;
}

std::optional<bool> ModeEditorSession::autoPasteValue(AutoPasteOption option)
{
    switch (option) {
    case AutoPasteOption::useDefault: return std::nullopt;
    case AutoPasteOption::on: return true;
    case AutoPasteOption::off: return false;
    }
    return std::nullopt;
}

} // namespace velm

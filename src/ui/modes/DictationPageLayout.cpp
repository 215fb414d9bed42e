/*
 * Decides from the list of modes alone which layout applies and whether leaving the single-mode
 * layout renames the former mode. The key simpleModeKey gave earlier is what
 * renameOnLeavingSimpleLayout later takes as previousKey.
 */
#include "ui/modes/DictationPageLayout.h"

namespace velm::DictationPageLayout {

bool isSimpleMode(const Mode& mode)
{
    return (mode.type == ModeType::voice || mode.type == ModeType::message) && mode.promptExamples.isEmpty() &&
           mode.activationApps.isEmpty() && mode.activationSites.isEmpty() && !mode.shortcut;
}

std::optional<QString> simpleModeKey(const QList<Mode>& modes)
{
    if (modes.size() == 1 && isSimpleMode(modes.first()))
        return modes.first().key;
    return std::nullopt;
}

std::optional<Mode> toneNamedCopy(const Mode& mode)
{
    if (mode.type == ModeType::voice || mode.languageModelID.isEmpty() || !ModeTypes::toneTypes().contains(mode.type))
        return std::nullopt;
    // A name the user typed is kept; only these two generic names give way to the tone's.
    if (mode.name != QLatin1String("Default") && mode.name != ModeTypes::displayNameKey(mode.type))
        return std::nullopt;
    Mode copy = mode;
    // A mode without a tone is named as semiFormal.
    copy.name = Tones::displayNameKey(mode.tone.value_or(Tone::semiFormal));
    return copy;
}

std::optional<Mode> renameOnLeavingSimpleLayout(const std::optional<QString>& previousKey, const QList<Mode>& modes)
{
    if (!previousKey || modes.size() < 2)
        return std::nullopt;
    for (const Mode& mode : modes)
        if (mode.key == *previousKey)
            return toneNamedCopy(mode);
    // The former mode is gone from the list, so there is nothing to rename.
    return std::nullopt;
}

} // namespace velm::DictationPageLayout

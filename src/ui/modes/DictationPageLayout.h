#pragma once

#include "modes/Mode.h"

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// Which layout the Transcribe page shows: one plain mode edited in place,
/// or the list of modes. Pure rules; main thread or any.
namespace DictationPageLayout {

/// A voice or message mode without examples, activation or a shortcut.
bool isSimpleMode(const Mode& mode);
/// The key of the one plain mode to edit in place; none: the list of modes.
std::optional<QString> simpleModeKey(const QList<Mode>& modes);
/// The mode renamed after its tone, when it still carries a generic name and
/// takes a tone; none otherwise.
std::optional<Mode> toneNamedCopy(const Mode& mode);
/// When a second mode arrives after the single-mode layout of `previousKey`:
/// the former mode, renamed after its tone, to store; none when nothing changes.
std::optional<Mode> renameOnLeavingSimpleLayout(const std::optional<QString>& previousKey, const QList<Mode>& modes);

} // namespace DictationPageLayout

} // namespace velm

#pragma once

#include "modes/ModeUpdate.h"
#include "ui/dialogs/WarningConfig.h"

#include <QList>

namespace velm {

/// The confirmation the modes list shows before it applies model updates:
/// repeated updates (by id) count once; one update names itself, several
/// are listed by their descriptions, blank line apart; each model's logo
/// shows once.
WarningConfig modelUpdateConfirmation(const QList<ModeUpdate>& updates);

} // namespace velm

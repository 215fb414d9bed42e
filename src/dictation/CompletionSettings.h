#pragma once

#include "util/UserDefaults.h"

#include <QLatin1StringView>

namespace velm::completion {

// User-defaults keys read at the end of a dictation.
inline constexpr QLatin1StringView kEarlyPasteEnabled{"earlyPasteEnabled"};
inline constexpr QLatin1StringView kSimulateKeypressesEnabled{"simulateKeypressesEnabled"};
inline constexpr QLatin1StringView kCloseRecordingViewEnabled{"closeRecordingViewEnabled"};
inline constexpr QLatin1StringView kAutoSubmitAfterPaste{"autoSubmitAfterPaste"};
inline constexpr QLatin1StringView kAutoVocabCaptureEnabled{"autoVocabCaptureEnabled"};
inline constexpr QLatin1StringView kClipboardBehaviour{"clipboardBehaviour"};
inline constexpr QLatin1StringView kClipboardHistoryEnabled{"clipboardHistoryEnabled"};
inline constexpr QLatin1StringView kRestoreClipboardEnabled{"restoreClipboardEnabled"};

/// A Boolean setting; `fallback` when it is absent or holds no Boolean.
inline bool boolSetting(const UserDefaults& defaults, QLatin1StringView key, bool fallback)
{
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // INI files hand Booleans back as text.
        if (value.toString() == QLatin1String("true"))
            return true;
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    return fallback;
}

} // namespace velm::completion

#pragma once

#include "platform/KeyOutput.h"

#include <functional>
#include <vector>

namespace velm {

/// Records every keystroke instead of posting it.
class RecordingKeyOutput final : public KeyOutput {
public:
    struct Stroke {
        bool isTypingKey = false;
        quint32 keyCode = 0; ///< Virtual key code, or the native code of a typing key.
        int carbonModifiers = 0;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    bool postKeystroke(quint16 virtualKeyCode, int carbonModifiers) override
    {
        strokes.push_back({false, virtualKeyCode, carbonModifiers});
        if (onStroke)
            onStroke(strokes.back());
        return true;
    }
    bool postTypingKey(const TypingKey& key) override
    {
        strokes.push_back({true, key.nativeKeyCode, key.carbonModifiers});
        if (onStroke)
            onStroke(strokes.back());
        return true;
    }

    std::vector<Stroke> strokes;
    std::function<void(const Stroke&)> onStroke; ///< Lets a test act as the receiving application.
};

} // namespace velm

#pragma once

#include "ui/windows/NormalWindow.h"

#include <memory>

namespace velm {

struct AudioServices;
struct CloudServices;
struct CoreServices;
struct InputServices;
struct ModeServices;

/// The onboarding window's view and what its steps drive that nothing else
/// owns: the music, the desktop's permission probes and settings launcher,
/// the microphone's recording level, the held-key reader, the picker's menu.
/// Built by the view group; main thread only.
class OnboardingWiring {
public:
    OnboardingWiring(CoreServices& core, ModeServices& modes, InputServices& input, AudioServices& audio,
                     CloudServices& cloud);
    ~OnboardingWiring();
    OnboardingWiring(const OnboardingWiring&) = delete;
    OnboardingWiring& operator=(const OnboardingWiring&) = delete;

    /// The factory of the onboarding window's content; `close` closes the window.
    WindowViewFactory factory();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace velm

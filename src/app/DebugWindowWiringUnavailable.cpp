// Builds without the developer tools: no debug window and no link to it.
#include "app/DebugWindowWiring.h"

namespace velm {

struct DebugWindowWiring::Impl {};

bool developerToolsBuilt()
{
    return false;
}

std::unique_ptr<DebugWindowWiring> DebugWindowWiring::build(Dependencies)
{
    return nullptr;
}

DebugWindowWiring::DebugWindowWiring(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DebugWindowWiring::~DebugWindowWiring() = default;

WindowViewFactory DebugWindowWiring::factory()
{
    return {};
}

void DebugWindowWiring::useWindows(ApplicationWindows&, RecorderPillWiring*) {}

} // namespace velm

#pragma once

#include "processing/PromptContextSources.h"

namespace velm {

class AxManager;

/// The accessibility service as the prompt context reads the screen: the
/// frontmost application and page, its focused element and the words of its
/// window. Main thread only.
class AccessibilityScreenContext final : public ScreenContextSource {
public:
    /// `accessibility` must outlive this source.
    explicit AccessibilityScreenContext(AxManager& accessibility);

    QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() override;
    std::optional<FocusedElementInfo> focusedElement() override;
    QCoro::Task<QStringList> fetchUITrees() override;

private:
    AxManager& m_accessibility;
};

} // namespace velm

#pragma once

#include "platform/FocusedElementReader.h"

#include <QHash>

#include <vector>

namespace velm {

/// Focused elements set by the test, per process; the element of the
/// frontmost application answers requests without a process.
class ScriptedFocusedElementReader final : public FocusedElementReader {
public:
    void setFocusedElement(qint32 processIdentifier, std::shared_ptr<AccessibleElement> element)
    {
        m_elements.insert(processIdentifier, std::move(element));
    }
    void setFrontmostProcess(std::optional<qint32> processIdentifier) { m_frontmost = processIdentifier; }

    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> processIdentifier) override
    {
        requests.push_back(processIdentifier);
        const std::optional<qint32> target = processIdentifier ? processIdentifier : m_frontmost;
        return target ? m_elements.value(*target) : nullptr;
    }

    std::vector<std::optional<qint32>> requests;

private:
    QHash<qint32, std::shared_ptr<AccessibleElement>> m_elements;
    std::optional<qint32> m_frontmost;
};

} // namespace velm

#pragma once

#include "platform/ApplicationElementProvider.h"
#include "platform/FocusedElementReader.h"
#include "platform/FrontmostApplication.h"

#include <memory>

namespace velm {

class AtspiConnection;

/// The focused element of an application over AT-SPI. The accessibility bus
/// is connected on first use and again after it went away. Main thread only.
class AtspiFocusedElementReader final : public FocusedElementReader, public ApplicationElementProvider {
public:
    /// `frontmost` names the application when no process is given; it must
    /// outlive the reader.
    explicit AtspiFocusedElementReader(FrontmostApplicationSource& frontmost,
                                       std::shared_ptr<AtspiConnection> connection = nullptr);

    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> processIdentifier) override;
    AccessibleElementPtr applicationElement(qint32 processIdentifier) override;

    /// The connection, opened when needed; null when there is no bus.
    std::shared_ptr<AtspiConnection> connection();

private:
    FrontmostApplicationSource& m_frontmost;
    std::shared_ptr<AtspiConnection> m_connection;
};

} // namespace velm

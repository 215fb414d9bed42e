#pragma once

#include "platform/ApplicationElementProvider.h"

#include <memory>

namespace velm {

class AtspiConnection;

/// Application elements over a connection to the accessibility bus of its
/// own, opened on first use and again after the bus went away. For a worker
/// thread that reads other applications' trees: the thread that first uses
/// it keeps using it alone.
class AtspiApplicationElements final : public ApplicationElementProvider {
public:
    /// Limit of the bus look-ups and of the elements' messages until their
    /// reader sets its own.
    static constexpr int kTimeoutMs = 150;

    /// `betweenLooks`: names and descriptions are remembered between looks
    /// at an application until its events say they changed (see
    /// AtspiConnection::rememberTextsBetweenLooks); for readers that start
    /// each look with the application's window list.
    enum class TextMemory { none, betweenLooks };

    explicit AtspiApplicationElements(std::shared_ptr<AtspiConnection> connection = nullptr,
                                      TextMemory memory = TextMemory::none);
    ~AtspiApplicationElements() override;

    AccessibleElementPtr applicationElement(qint32 processIdentifier) override;

private:
    std::shared_ptr<AtspiConnection> m_connection;
    TextMemory m_memory;
};

} // namespace velm

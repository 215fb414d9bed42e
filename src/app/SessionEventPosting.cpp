#include "app/SessionEventPosting.h"

#include "app/DesktopSessionBackends.h"
#include "platform/linux/WaylandVirtualKeyboardOutput.h"
#include "platform/linux/XTestEventPosting.h"

namespace velm {

namespace {

class FixedEventPosting final : public EventPostingAccess {
public:
    explicit FixedEventPosting(bool mayPost) : m_mayPost(mayPost) {}
    bool mayPostEvents() override { return m_mayPost; }

private:
    bool m_mayPost;
};

} // namespace

std::unique_ptr<EventPostingAccess> makeSessionEventPosting(const DesktopSession& session,
                                                            const SessionInputBackends& backends)
{
    switch (session.keyOutputRoute()) {
    case KeyOutputRoute::xtest: return std::make_unique<XTestEventPosting>();
    case KeyOutputRoute::virtualKeyboard:
        // The backend falls back to no output when the compositor refused it.
        return std::make_unique<FixedEventPosting>(
            dynamic_cast<const WaylandVirtualKeyboardOutput*>(backends.keyOutput.get()) != nullptr);
    case KeyOutputRoute::remoteDesktopPortal:
    case KeyOutputRoute::none: break;
    }
    return std::make_unique<FixedEventPosting>(true);
}

} // namespace velm

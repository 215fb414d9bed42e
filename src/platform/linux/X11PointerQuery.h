#pragma once

#include "platform/PointerQuery.h"

#include <memory>

namespace velm {

class X11Display;

/// The pointer from the X server (XQueryPointer on the root window).
/// Without a display it reports nothing.
class X11PointerQuery final : public PointerQuery {
public:
    explicit X11PointerQuery(const QString& displayName = {});
    ~X11PointerQuery() override;
    std::optional<State> query() override;

private:
    std::unique_ptr<X11Display> m_display;
};

} // namespace velm

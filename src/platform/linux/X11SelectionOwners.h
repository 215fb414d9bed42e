#pragma once

#include "platform/SelectionOwners.h"
#include "platform/linux/X11Display.h"

#include <QString>

namespace velm {

/// XGetSelectionOwner over a connection of its own: one round trip, so a
/// selection taken a moment ago shows even before the toolkit heard of it.
class X11SelectionOwners final : public SelectionOwners {
public:
    explicit X11SelectionOwners(const QString& displayName = {});
    std::optional<quint64> owner(bool primary) override;

private:
    X11Display m_display;
};

} // namespace velm

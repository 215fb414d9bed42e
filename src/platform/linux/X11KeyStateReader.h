#pragma once

#include "platform/KeyStateReader.h"

#include <memory>

namespace velm {

class X11Display;

/// Held keys from the X server's key map (XQueryKeymap), translated through
/// the table of Mac key codes to X keycodes. Without a display nothing is down.
class X11KeyStateReader final : public KeyStateReader {
public:
    explicit X11KeyStateReader(const QString& displayName = {});
    ~X11KeyStateReader() override;
    QSet<int> keysDown(const QSet<int>& keyCodes) override;

private:
    std::unique_ptr<X11Display> m_display;
};

} // namespace velm

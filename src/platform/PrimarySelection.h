#pragma once

#include <QString>

#include <optional>

namespace velm {

/// The X11 PRIMARY selection: what some terminals paste with Shift+Insert.
/// Main thread only.
class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;
    /// Its text; none when nobody owns it or the owner did not answer in time.
    virtual std::optional<QString> text() = 0;
    /// Makes the application its owner with `text`; false when it was refused.
    virtual bool setText(const QString& text) = 0;
    /// The application still owns it (nobody selected anything since).
    virtual bool ownsSelection() const = 0;
    /// Gives it up, so that no program owns it.
    virtual void clear() = 0;
};

} // namespace velm

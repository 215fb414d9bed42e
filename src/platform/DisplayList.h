#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// One display as the lid detection sees it.
struct DisplayInfo {
    QString id; ///< The output's name, for example "eDP-1" or "HDMI-1".
    bool isBuiltin = false;
    QString mirrorsId; ///< The display this one shows the same picture as; empty when none.
    bool operator==(const DisplayInfo&) const = default;
};

/// The displays that show a picture (active) and the ones attached and
/// usable (online). Main thread only.
class DisplayList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// None when the list cannot be read.
    virtual std::optional<std::vector<DisplayInfo>> activeDisplays() const = 0;
    /// None when the list cannot be read.
    virtual std::optional<std::vector<DisplayInfo>> onlineDisplays() const = 0;

signals:
    /// A display came, went or changed, or the lid switch moved.
    void configurationChanged();
};

} // namespace velm

#pragma once

#include <QObject>

namespace velm {

enum class ColorScheme { noPreference, dark, light };

/// The desktop's light or dark preference. Main thread only.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The last answer; noPreference until the desktop has answered or when it cannot.
    virtual ColorScheme colorScheme() const = 0;

signals:
    void colorSchemeChanged(velm::ColorScheme scheme);
};

} // namespace velm

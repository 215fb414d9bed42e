#pragma once

#include "shell/AppTheme.h"
#include "util/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velm {

/// The stored "appTheme" preference as the views see it: read afresh on
/// each call, with a signal each time "AppTheme.didChange" is posted. It
/// follows the application's notification bus and standard user defaults,
/// where the appearance service posts and stores; an owner (or a test) may
/// attach another bus and reader. Main thread only.
class AppThemePreference : public QObject {
    Q_OBJECT
public:
    static AppThemePreference& shared();

    AppTheme current() const;
    /// Follows `bus` and reads the preference through `reader`; replaces an
    /// earlier attachment.
    void attach(NotificationCenter& bus, std::function<AppTheme()> reader);
    /// Back to the application's bus and standard user defaults.
    void detach();

signals:
    /// "AppTheme.didChange" arrived.
    void didChange();

private:
    AppThemePreference() = default;

    std::function<AppTheme()> m_reader;
    QPointer<NotificationCenter> m_bus;
    quint64 m_observer = 0;
};

} // namespace velm

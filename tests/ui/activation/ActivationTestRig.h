#pragma once

#include "platform/linux/DesktopFileApplications.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/content/InstalledAppIconIndex.h"

#include <QTest>
#include <QWidget>

namespace velm::test {

/// Installed applications, a catalogue and top names published at once, and
/// icons that resolve nothing (the generic icon).
struct ActivationRig {
    ActivationRig() { source.publish(apps(), catalogue(), topNames()); }

    static ActivationAppSource::Readers readers()
    {
        return {[] { return apps(); }, [] { return catalogue(); }, [] { return topNames(); }};
    }
    /// The most dictated-into names: one differs in case, one is not installed.
    static QStringList topNames() { return {QStringLiteral("SLACK"), QStringLiteral("Unknown")}; }

    static ActivationApp app(const QString& name, const QString& displayName = {})
    {
        ActivationApp made;
        made.id = QUuid::createUuid();
        made.name = name;
        made.displayName = displayName.isEmpty() ? name : displayName;
        made.catalogueKey = name.toLower();
        return made;
    }
    static QList<ActivationApp> apps()
    {
        return {app(QStringLiteral("Firefox")), app(QStringLiteral("Gedit"), QStringLiteral("Text Editor")),
                app(QStringLiteral("Slack")), app(QStringLiteral("Thunderbird")), app(QStringLiteral("Zed"))};
    }
    static ActivationCatalogue catalogue()
    {
        return {{"thunderbird", "Email"},
                {"slack", "Messaging (Work)"},
                {"zed", "Text Editor (Code)"},
                {"gedit", "Text Editor (Plain)"}};
    }

    DesktopFileApplications desktop{QStringList{}};
    InstalledAppIconIndex icons{desktop, {}};
    ActivationAppSource source{readers()};
};

/// A shown, active top-level window for views that need focus.
inline bool showActive(QWidget& window)
{
    window.resize(420, 500);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace velm::test

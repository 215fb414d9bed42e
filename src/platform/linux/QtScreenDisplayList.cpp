/*
 * Lists Qt's screens as displays and turns screen and lid events into one configurationChanged
 * signal. The online list is built from the active one, adding a stand-for entry for the built-in
 * panel when no such screen is listed and the lid is not known to be closed. Both lists are
 * computed afresh on request, so listeners query again after the signal.
 */
#include "platform/linux/QtScreenDisplayList.h"

#include "platform/LidSwitch.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace velm {

QtScreenDisplayList::QtScreenDisplayList(LidSwitch* lid, QObject* parent) : DisplayList(parent), m_lid(lid)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            // A screen added later needs its own geometry connection, or its moves and resizes
            // would go unreported.
            watch(screen);
            emit configurationChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &DisplayList::configurationChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &DisplayList::configurationChanged);
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
    }
    if (m_lid)
        connect(m_lid, &LidSwitch::changed, this, &DisplayList::configurationChanged);
}

void QtScreenDisplayList::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &DisplayList::configurationChanged);
}

bool QtScreenDisplayList::isBuiltinOutputName(const QString& name)
{
    // Matching is at the start of the name and ignores case: "eDP-1" is built in, while "DP-1" is
    // not.
    for (const char* prefix : {"eDP", "LVDS", "DSI"})
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<std::vector<DisplayInfo>> QtScreenDisplayList::activeDisplays() const
{
    // Without a GUI application the displays are unknown, which nullopt keeps apart from an empty
    // list.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    std::vector<DisplayInfo> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        DisplayInfo info{screens[i]->name(), isBuiltinOutputName(screens[i]->name()), {}};
        // Outputs cloned onto separate CRTCs show the same area of the desktop.
        for (qsizetype earlier = 0; earlier < i; ++earlier)
            if (screens[earlier]->geometry() == screens[i]->geometry()) {
                // The first earlier match wins, so with three identical screens A, B and C, both B
                // and C name A, never each other.
                info.mirrorsId = screens[earlier]->name();
                break;
            }
        displays.push_back(info);
    }
    return displays;
}

std::optional<std::vector<DisplayInfo>> QtScreenDisplayList::onlineDisplays() const
{
    auto displays = activeDisplays();
    if (!displays)
        return std::nullopt;
    // A missing switch and a switch without an answer both count as not closed.
    const bool lidClosed = m_lid && m_lid->isLidClosed().value_or(false);
    const bool builtinListed =
        std::any_of(displays->begin(), displays->end(), [](const DisplayInfo& d) { return d.isBuiltin; });
    // Only a switch that says closed takes the panel away; without an answer
    // the lid is never reported closed on a guess.
    if (!lidClosed && !builtinListed)
        displays->push_back(DisplayInfo{QStringLiteral("built-in"), true, {}});
    return displays;
}

} // namespace velm

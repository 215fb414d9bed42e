#include "ui/content/HtmlViewSpares.h"

#include "ui/content/HtmlViewPage.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <utility>
#include <vector>

namespace velm {

namespace {

struct Spares {
    std::vector<std::pair<HtmlViewOptions, HtmlViewPage*>> pages;
    int pageLoads = 0;
    bool cleanupInstalled = false;
};

Spares& spares()
{
    static Spares state;
    return state;
}

// Pages must go before the profile they were made with, which the
// application owns: post routines run before the application's children
// are deleted.
void deleteSpares()
{
    for (auto& [options, page] : std::exchange(spares().pages, {}))
        delete page;
}

auto find(const HtmlViewOptions& options)
{
    auto& pages = spares().pages;
    return std::find_if(pages.begin(), pages.end(), [&](const auto& entry) { return entry.first == options; });
}

} // namespace

void HtmlViewSpares::prepare(const HtmlViewOptions& options)
{
    if (!QCoreApplication::instance() || find(options) != spares().pages.end())
        return;
    clear();
    // The engine (whose own post routine ends it) starts first, so that
    // the spares' routine, added later, runs before that one.
    HtmlViewPage::sharedProfile();
    if (!std::exchange(spares().cleanupInstalled, true))
        qAddPostRoutine(deleteSpares);
    auto* page = new HtmlViewPage();
    // In the look the application has now; a view in a window of the other
    // look switches the loaded page over.
    page->loadViewPage(options, QApplication::palette().color(QPalette::Window).lightnessF() < 0.5);
    countPageLoad();
    const bool topScrollFade = options.topScrollFade;
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, topScrollFade](bool ok) {
        if (ok && page->isLoaded())
            page->warmUp(topScrollFade);
    });
    spares().pages.emplace_back(options, page);
}

HtmlViewPage* HtmlViewSpares::take(const HtmlViewOptions& options)
{
    const auto entry = find(options);
    if (entry == spares().pages.end())
        return nullptr;
    HtmlViewPage* page = entry->second;
    spares().pages.erase(entry);
    if (!page->isLoaded() && !page->isLoading()) {
        // A failed load: the view loads a page of its own.
        delete page;
        return nullptr;
    }
    return page;
}

bool HtmlViewSpares::isReady(const HtmlViewOptions& options)
{
    const auto entry = find(options);
    return entry != spares().pages.end() && entry->second->isWarm();
}

int HtmlViewSpares::count()
{
    return int(spares().pages.size());
}

void HtmlViewSpares::clear()
{
    deleteSpares();
}

int HtmlViewSpares::pageLoads()
{
    return spares().pageLoads;
}

void HtmlViewSpares::countPageLoad()
{
    ++spares().pageLoads;
}

} // namespace velm

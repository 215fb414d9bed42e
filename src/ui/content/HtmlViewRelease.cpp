/*
 * Tracks which views are shown and, once none is, starts a single-shot timer that ends in the
 * release. Showing a view stops the timer, while hiding or unregistering the last shown one starts
 * it. The release runs again later if a page still holds the profile.
 */
#include "ui/content/HtmlViewRelease.h"

#include "ui/content/HtmlView.h"
#include "ui/content/HtmlViewLog.h"
#include "ui/content/HtmlViewPage.h"
#include "ui/content/HtmlViewSpares.h"

#include <QCoreApplication>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velm {

namespace {

// Lower bound for a retry: with a delay of 0 the next try still waits 1000 ms instead of spinning,
// while the default 15000 stays as it is.
constexpr int kRetryMs = 1000;

// The engine's browser side frees much of what the pages held, but glibc
// keeps freed memory in its arenas until asked to give it back.
void returnFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

HtmlViewRelease& HtmlViewRelease::instance()
{
    static HtmlViewRelease* release = [] {
        auto* r = new HtmlViewRelease(QCoreApplication::instance());
        r->m_timer.setSingleShot(true);
        connect(&r->m_timer, &QTimer::timeout, r, &HtmlViewRelease::release);
        return r;
    }();
    return *release;
}

void HtmlViewRelease::registerView(HtmlView* view)
{
    m_views.emplace_back(view);
}

void HtmlViewRelease::unregisterView(HtmlView* view)
{
    std::erase_if(m_views, [view](const QPointer<HtmlView>& v) { return v.isNull() || v.data() == view; });
    std::erase(m_shown, view);
    startWhenNoneShown();
}

void HtmlViewRelease::viewShown(HtmlView* view)
{
    // A repeated show adds no second entry, so shownViews() counts views and not show events.
    if (std::find(m_shown.begin(), m_shown.end(), view) == m_shown.end())
        m_shown.push_back(view);
    m_timer.stop();
}

void HtmlViewRelease::viewHidden(HtmlView* view)
{
    std::erase(m_shown, view);
    startWhenNoneShown();
}

void HtmlViewRelease::startWhenNoneShown()
{
    // Starting a running timer restarts it, so unregistering a hidden view puts a waiting release
    // off by the full delay.
    if (m_shown.empty())
        m_timer.start(m_delayMs);
}

void HtmlViewRelease::setDelay(int milliseconds)
{
    m_delayMs = qMax(0, milliseconds);
}

void HtmlViewRelease::release()
{
    if (!m_shown.empty())
        return;
    // Views and spares give up their pages first, because the profile is not deleted while any
    // page is alive.
    for (const QPointer<HtmlView>& view : m_views) {
        if (view)
            view->releasePage();
    }
    HtmlViewSpares::clear();
    if (!HtmlViewPage::releaseSharedProfile()) {
        // A page made outside the views is left: looked at again later.
        m_timer.start(std::max(m_delayMs, kRetryMs));
        return;
    }
    returnFreedHeap();
    writeHtmlViewLog(false, QStringLiteral("HTML views: none open, the web engine's pages and renderer released"));
    emit released();
}

} // namespace velm

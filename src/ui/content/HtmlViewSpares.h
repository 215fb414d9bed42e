#pragma once

#include "ui/content/HtmlViewState.h"

namespace velm {

class HtmlViewPage;

/// Pages loaded ahead of their views, at most one for each set of view
/// options: a view made with those options takes the page (loaded, or still
/// loading) instead of loading one of its own, and shows its first content
/// at once. A taken spare is replaced once the view that took it has shown
/// its first content (HtmlView asks for that). Every spare is deleted before
/// the application, and with it the shared profile, goes. Main thread only.
class HtmlViewSpares {
public:
    /// Starts loading a spare for `options`, unless one waits already.
    static void prepare(const HtmlViewOptions& options);
    /// The spare for `options`, now the caller's (re-parent it), or null.
    static HtmlViewPage* take(const HtmlViewOptions& options);
    /// True when a spare for `options` waits and has finished loading.
    static bool isReady(const HtmlViewOptions& options);
    /// Spares waiting, loaded or not.
    static int count();
    /// Pages the HTML views have started loading in this process, spares
    /// included (tests check that a view took a spare).
    static int pageLoads();
    /// Counts one page load (HtmlView, for a page of its own).
    static void countPageLoad();
};

} // namespace velm

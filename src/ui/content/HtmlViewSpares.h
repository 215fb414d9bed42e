#pragma once

#include "ui/content/HtmlViewState.h"

namespace velm {

class HtmlViewPage;

/// A page loaded ahead of its view, one at most (each hidden page costs the
/// renderer its own memory): a view made with the spare's options takes the
/// page (loaded, or still loading) instead of loading one of its own, and
/// shows its first content at once. A spare asked for with other options
/// replaces the one waiting. A taken spare is replaced once the view that
/// took it has shown its first content (HtmlView asks for that). Every spare
/// is deleted before the application, and with it the shared profile, goes.
/// Main thread only.
class HtmlViewSpares {
public:
    /// Starts loading a spare for `options`, unless one waits already; a
    /// spare of other options is deleted.
    static void prepare(const HtmlViewOptions& options);
    /// The spare for `options`, now the caller's (re-parent it), or null.
    static HtmlViewPage* take(const HtmlViewOptions& options);
    /// True when a spare for `options` waits, has finished loading and has
    /// been warmed up (HtmlViewPage::warmUp).
    static bool isReady(const HtmlViewOptions& options);
    /// Spares waiting, loaded or not.
    static int count();
    /// Deletes the spare (the engine's release).
    static void clear();
    /// Pages the HTML views have started loading in this process, spares
    /// included (tests check that a view took a spare).
    static int pageLoads();
    /// Counts one page load (HtmlView, for a page of its own).
    static void countPageLoad();
};

} // namespace velm

#pragma once

#include "ui/content/HtmlViewInterface.h"
#include "ui/content/WebEngineStartCheck.h"

#include <QStringList>

#include <optional>

class QWidget;

namespace velm {


/// Loads the HTML module (the HTML view over Qt WebEngine, a Qt plugin built
/// with the program) the first time an HTML view is asked for, so that an
/// idle application carries neither the web engine nor OpenGL. The module
/// is looked for beside the executable, then, for a program inside the
/// build tree (the tests), where the build put it. A module
/// that does not load is logged, and looked for again at the next view.
/// Main thread only.
class HtmlViewModule {
public:
    /// The module's file name (beside the executable when installed).
    static QString fileName();
    /// Where the module is looked for, in order.
    static QStringList searchPaths();
    /// Replaces the places to look (tests point it at a missing module);
    /// an empty list restores the default ones. The next view looks again.
    static void setSearchPaths(const QStringList& paths);

    /// Replaces this process's conditions in the check that the web engine
    /// can start (tests); nothing restores the real ones.
    static void setStartConditions(std::optional<WebEngineStartConditions> conditions);

    /// A new HTML view with `parent`, or null when the module cannot be
    /// loaded or the web engine cannot start here (`loadError()` says why,
    /// in words for the user).
    static HtmlViewInterface* createView(const HtmlViewOptions& options, QWidget* parent);
    /// Loads the module, which starts the web engine, and a spare page for
    /// the next view made with `options`. False, as createView() gives null,
    /// when the module cannot be loaded or the web engine cannot start here.
    static bool prepare(const HtmlViewOptions& options);
    /// Why the last load failed; empty when it did not.
    static QString loadError();

    /// Writes the module's log lines to the application's logger.
    static void writeToLogger(bool isError, const QString& line);
};

} // namespace velm

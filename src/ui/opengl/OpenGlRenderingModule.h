#pragma once

#include <QStringList>

namespace velm {

class OpenGlRendering;

/// Loads the OpenGL module (every use of Qt's OpenGL classes, behind a Qt
/// plugin built with the program) the first time an animation or view asks
/// about OpenGL, so that a launch loads neither Qt's OpenGL libraries nor
/// the OpenGL ones. The module is looked for beside the executable, in the
/// installed module folder, then, for a program inside the build tree (the
/// tests), where the build put it. A module that does not load is logged
/// once; OpenGL then counts as unavailable and every view draws on the
/// processor. Main thread only.
class OpenGlRenderingModule {
public:
    /// The module's file name (in the module folder when installed).
    static QString fileName();
    /// Where the module is looked for, in order.
    static QStringList searchPaths();
    /// Replaces the places to look (tests point it at a missing module) and
    /// forgets what the last probe found; an empty list restores the default
    /// ones. A loaded module stays loaded (its windows may still be shown).
    static void setSearchPaths(const QStringList& paths);

    /// The module, or null when it cannot be loaded.
    static OpenGlRendering* rendering();
    /// Counts the module's state changes: what was learnt through a module
    /// (OpenGlProbe::shared()) holds while it stays the same.
    static int generation();
};

} // namespace velm

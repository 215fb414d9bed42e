#pragma once

#include "ui/content/video/VideoPlaybackInterface.h"

#include <QStringList>

namespace velm {

/// Loads the video module (Qt Multimedia's player behind a Qt plugin built
/// with the program) the first time a video is shown, so that a launch does
/// not load Qt Multimedia and its media framework. The module is looked for
/// beside the executable, then, for a program inside the build tree (the
/// tests), where the build put it. A module that does not load is logged,
/// and looked for again at the next video. Main thread only.
class VideoPlaybackModule {
public:
    /// The module's file name (beside the executable when installed).
    static QString fileName();
    /// Where the module is looked for, in order.
    static QStringList searchPaths();
    /// Replaces the places to look (tests point it at a missing module);
    /// an empty list restores the default ones. The next video looks again.
    static void setSearchPaths(const QStringList& paths);

    /// The module's factory, or null when it cannot be loaded (`loadError()`
    /// says why).
    static VideoPlaybackFactory* factory();
    /// Why the last load failed; empty when it did not.
    static QString loadError();
};

} // namespace velm

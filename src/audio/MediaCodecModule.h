#pragma once

#include "audio/MediaCodecInterface.h"

#include <QStringList>

namespace velm {

/// Loads the media codec module (FFmpeg behind a Qt plugin built with the
/// program) the first time a media file is decoded or written, so that a
/// launch does not load FFmpeg and its hundred-odd libraries. The module is
/// looked for beside the executable, then, for a program inside the build
/// tree (the tests), where the build put it. A module that does not load is
/// logged, and looked for again at the next use. Any thread.
class MediaCodecModule {
public:
    /// The module's file name (beside the executable when installed).
    static QString fileName();
    /// Where the module is looked for, in order; the program's folder is
    /// known once its QCoreApplication exists.
    static QStringList searchPaths();
    /// Replaces the places to look (tests point it at a missing module);
    /// an empty list restores the default ones. The next use looks again.
    static void setSearchPaths(const QStringList& paths);

    /// The module, or the error to show when it cannot be loaded.
    static MediaCodec* codec(MediaCodecError& error);
};

} // namespace velm

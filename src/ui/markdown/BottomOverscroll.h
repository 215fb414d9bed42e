#pragma once

#include "velmomarkdown/EditorStyles.h"

namespace velm {

/// The room the editor leaves below its last line, so that the end of a
/// long note can be scrolled up towards the middle of the window instead of
/// staying pinned to the bottom edge. A short note gets none; the room grows
/// while the content fills the window from `activationStartFraction` of its
/// height over `activationRangeFraction` of it, and it also covers what is
/// left empty below content shorter than the window. Pure; any thread.
struct BottomOverscroll {
    /// In points, whole. `contentHeight` is the laid-out text with its
    /// insets, `visibleHeight` the height of the visible area, `headerHeight`
    /// what the header above the text takes of it.
    static double points(const velmomarkdown::OverscrollPolicy& policy, double contentHeight, double visibleHeight,
                         double lineHeight, double headerHeight);
};

} // namespace velm

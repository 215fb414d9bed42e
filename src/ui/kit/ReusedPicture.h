#pragma once

#include <QImage>

namespace velm {

/// A premultiplied picture of `size` device pixels drawn in the pixels of
/// `memory` when they are enough, not much more, and no other picture holds
/// them; else `memory` is made anew at `size` first. Each frame of a live
/// resize then takes over the last frame's pages instead of freeing them
/// and faulting fresh ones in (two window-sized pictures freed together
/// reach the allocator's trim threshold). The picture keeps the memory
/// alive however long it lives; its contents are undefined. Any thread.
QImage reusedPicture(QImage& memory, QSize size);

} // namespace velm

#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace velm {

/// Pictures of key chromes and printed faces shared by every keyboard layer
/// the process draws, on any thread: a keyboard drawn after another (its
/// fonts not yet loaded on the thread that draws it) copies the keys the
/// other already drew instead of laying out and drawing their labels again.
/// Held while a keyboard that may draw lives, within a few megabytes, and
/// dropped a few seconds after the last one went. Any thread.
namespace KeycapPictureCache {

/// The picture stored under `key` (a null one for a key that shows nothing); none when there is none.
std::optional<QImage> find(const QByteArray& key);
/// Stores `picture` under `key`, dropping the least used beyond the budget.
void insert(const QByteArray& key, const QImage& picture);
/// A keyboard that may draw keys begins or ends. Main thread only.
void retain();
void release();
/// No pictures held.
bool isEmpty();
/// Pictures made and stored since the process began (for tests and the benchmark).
int picturesMade();

} // namespace KeycapPictureCache

} // namespace velm

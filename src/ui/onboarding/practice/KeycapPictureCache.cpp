#include "ui/onboarding/practice/KeycapPictureCache.h"

#include <QCache>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace velm::KeycapPictureCache {

namespace {

/// About one full keyboard's keys at two pixels per point.
constexpr qsizetype kBudgetKb = 8 * 1024;
/// A step that puts a new keyboard in place of the last one finds them still.
constexpr int kKeptAfterLastMs = 2000;

struct Shared {
    QMutex mutex;
    QCache<QByteArray, QImage> pictures{kBudgetKb};
    int users = 0;
    int lastGone = 0; ///< counts the times the last user went
};

Shared& shared()
{
    static Shared instance;
    return instance;
}

std::atomic<int> made{0};

} // namespace

std::optional<QImage> find(const QByteArray& key)
{
    Shared& s = shared();
    QMutexLocker lock(&s.mutex);
    const QImage* picture = s.pictures.object(key);
    if (!picture)
        return std::nullopt;
    return *picture;
}

void insert(const QByteArray& key, const QImage& picture)
{
    Shared& s = shared();
    ++made;
    QMutexLocker lock(&s.mutex);
    s.pictures.insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
}

void retain()
{
    Shared& s = shared();
    QMutexLocker lock(&s.mutex);
    ++s.users;
}

void release()
{
    Shared& s = shared();
    QMutexLocker lock(&s.mutex);
    if (--s.users > 0)
        return;
    s.users = 0;
    const int gone = ++s.lastGone;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        s.pictures.clear();
        return;
    }
    QTimer::singleShot(kKeptAfterLastMs, app, [gone] {
        Shared& s = shared();
        QMutexLocker lock(&s.mutex);
        if (s.users == 0 && s.lastGone == gone)
            s.pictures.clear();
    });
}

bool isEmpty()
{
    Shared& s = shared();
    QMutexLocker lock(&s.mutex);
    return s.pictures.isEmpty();
}

int picturesMade()
{
    return made.load();
}

} // namespace velm::KeycapPictureCache

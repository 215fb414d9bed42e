/*
 * Serves and reads the clipboard over the compositor's data-control protocol, on a connection of
 * its own. A write creates a source that stays ours until it is cancelled; readers then get their
 * bytes through onSend. Clipboards of other programs arrive as offers: onDataOffer records one,
 * onOfferMimeType adds its formats and onSelection makes it current. Reading has two steps,
 * requestFormats to send the requests and drainPipes to collect the answers, so that backupAsync
 * can run the second on a worker. While m_ownSource is set, reads are answered from m_ownFormats
 * and no pipe is used.
 */
#include "platform/linux/WaylandDataControlPasteboard.h"

#include "platform/linux/WaylandClientConnection.h"
#include "platform/linux/WaylandProtocols.h"
#include "util/Logger.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velm {

// Held by unique_ptr, since the address of an entry is the listener data of its proxy and must not
// move when m_offers grows.
struct WaylandDataControlPasteboard::Offer {
    wl_proxy* proxy = nullptr;
    QStringList formats;
};

namespace {

// Text formats in the order a reader prefers them; the first is the
// Wayland convention, the others come from X11 programs through XWayland.
const QStringList kTextFormats{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
                               QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"), QStringLiteral("TEXT")};

// These X11 targets describe or steer a transfer and carry no clipboard content, so a backup
// passes over them.
bool isSelectionMetaTarget(const QString& format)
{
    static const QStringList metaTargets{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    return metaTargets.contains(format);
}

/// Writes all of `bytes` to the pipe a reader gave us. A reader that closed
/// its end early must not end this process with SIGPIPE, so the signal is
/// held back for the write and a pending one taken away.
void writeToReader(int fd, const QByteArray& bytes)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask is changed for the calling thread alone; the old one is kept because SIGPIPE may
    // have been blocked already.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    qsizetype written = 0;
    bool brokenPipe = false;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count > 0) {
            // A pipe may take only part: if 65536 of 100000 bytes go in, the next turn offers the
            // remaining 34464.
            written += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking, so a full pipe shows up here instead of hanging the
        // write. Each wait for the reader lasts a second at most, and after a timeout the rest of
        // the bytes is dropped.
        if (count < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 1000) > 0)
                continue;
            logErrorMessage(QStringLiteral("A program stopped reading the clipboard we offered"));
        }
        brokenPipe = count < 0 && errno == EPIPE;
        break;
    }
    if (brokenPipe) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd);
}

} // namespace

WaylandDataControlPasteboard::WaylandDataControlPasteboard(const QString& socketName, QObject* parent)
    : WaylandDataControlPasteboard(socketName, Limits{}, parent)
{
}

WaylandDataControlPasteboard::WaylandDataControlPasteboard(const QString& socketName, Limits limits, QObject* parent)
    : Pasteboard(parent), m_connection(std::make_unique<WaylandClientConnection>(socketName)), m_limits(limits)
{
    wl_proxy* manager = m_connection->dataControlManager();
    // Returning here leaves m_device null, which makes isAvailable() false and writeItems() and
    // clear() do nothing to the clipboard.
    if (!m_connection->isConnected() || !manager || !m_connection->seat())
        return;
    m_device = wl_proxy_marshal_flags(manager, wayland::DataControlManager::getDataDevice,
                                      &zwlr_data_control_device_v1_interface, wl_proxy_get_version(manager), 0, nullptr,
                                      m_connection->seat());
    static const wayland::DataControlDeviceListener deviceListener{&onDataOffer, &onSelection, &onFinished,
                                                                   &onPrimarySelection};
    wl_proxy_add_listener(
        m_device, reinterpret_cast<void (**)(void)>(const_cast<wayland::DataControlDeviceListener*>(&deviceListener)),
        this);
    // The current clipboard arrives at once.
    m_connection->roundtrip();
}

// Source, offers and device are proxies on m_connection's display. They are destroyed in this body
// because the member itself, and the display with it, goes right after.
WaylandDataControlPasteboard::~WaylandDataControlPasteboard()
{
    destroyOwnSource();
    for (auto& offer : m_offers)
        destroyOffer(offer->proxy);
    if (m_device)
        wl_proxy_marshal_flags(m_device, wayland::DataControlDevice::destroy, nullptr, wl_proxy_get_version(m_device),
                               WL_MARSHAL_FLAG_DESTROY);
}

bool WaylandDataControlPasteboard::isAvailable() const
{
    return m_device && m_connection->isConnected();
}

void WaylandDataControlPasteboard::bump()
{
    // The count numbers the states of the clipboard; noteRanOut stores one of its values to tell
    // which state an owner failed at.
    ++m_changeCount;
    emit changed();
}

void WaylandDataControlPasteboard::onDataOffer(void* data, wl_proxy*, wl_proxy* offer)
{
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    static const wayland::DataControlOfferListener offerListener{&onOfferMimeType};
    auto entry = std::make_unique<Offer>();
    entry->proxy = offer;
    // The format events follow straight after this one, and libwayland drops events of a proxy
    // without a listener, so it is attached inside this callback.
    wl_proxy_add_listener(
        offer, reinterpret_cast<void (**)(void)>(const_cast<wayland::DataControlOfferListener*>(&offerListener)),
        entry.get());
    self->m_offers.push_back(std::move(entry));
}

void WaylandDataControlPasteboard::onOfferMimeType(void* data, wl_proxy*, const char* mimeType)
{
    static_cast<Offer*>(data)->formats.append(QString::fromUtf8(mimeType));
}

// Makes `offer` the current clipboard and decides whether that counts as a change. A null offer
// means an empty clipboard, and then the loop destroys all recorded offers.
void WaylandDataControlPasteboard::onSelection(void* data, wl_proxy*, wl_proxy* offer)
{
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    // Every offer came through onDataOffer: the one that was the clipboard
    // and those that never became it are of no further use.
    for (auto& entry : self->m_offers)
        if (entry->proxy != offer) {
            self->destroyOffer(entry->proxy);
            entry->proxy = nullptr;
        }
    std::erase_if(self->m_offers, [](const auto& entry) { return entry->proxy == nullptr; });
    // Set after the loop, because destroyOffer resets m_selection when it destroys the previous
    // one.
    self->m_selection = offer;

    // Our own write comes back as an offer too; while our source was not
    // cancelled, nobody else has taken the clipboard.
    if (self->m_ownSource)
        return;
    // clear() has already bumped for the empty clipboard it asked for. It raises the count to 1;
    // its echo lowers it to 0 here without a second bump, and a null offer after that counts as
    // someone else's change.
    if (!offer && self->m_ownClearsPending > 0) {
        --self->m_ownClearsPending;
        return;
    }
    self->bump();
}

void WaylandDataControlPasteboard::onFinished(void* data, wl_proxy*)
{
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    logErrorMessage(QStringLiteral("The compositor withdrew clipboard access"));
    wl_proxy_marshal_flags(self->m_device, wayland::DataControlDevice::destroy, nullptr,
                           wl_proxy_get_version(self->m_device), WL_MARSHAL_FLAG_DESTROY);
    // From here isAvailable() is false, so no further request is made on the destroyed device.
    self->m_device = nullptr;
}

void WaylandDataControlPasteboard::onPrimarySelection(void*, wl_proxy*, wl_proxy*)
{
    // Bound at version 1, so never sent; its offer would be freed with the
    // next clipboard change.
}

// The descriptor is ours to close on both paths: here when there is nothing to send, otherwise in
// writeToReader. For an unknown format the reader sees the end of the pipe at once.
void WaylandDataControlPasteboard::onSend(void* data, wl_proxy* source, const char* mimeType, int32_t fd)
{
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    const std::optional<QByteArray> bytes =
        source == self->m_ownSource ? self->ownData(QString::fromUtf8(mimeType)) : std::nullopt;
    if (!bytes) {
        ::close(fd);
        return;
    }
    writeToReader(fd, *bytes);
}

void WaylandDataControlPasteboard::onCancelled(void* data, wl_proxy* source)
{
    auto* self = static_cast<WaylandDataControlPasteboard*>(data);
    // Another program took the clipboard, or the compositor refused ours. With m_ownSource null,
    // the next onSelection counts as a change, and a writeItems still in its roundtrip sees that
    // it failed.
    if (source == self->m_ownSource) {
        self->destroyOwnSource();
        return;
    }
    wl_proxy_marshal_flags(source, wayland::DataControlSource::destroy, nullptr, wl_proxy_get_version(source),
                           WL_MARSHAL_FLAG_DESTROY);
}

void WaylandDataControlPasteboard::destroyOwnSource()
{
    if (!m_ownSource)
        return;
    wl_proxy_marshal_flags(m_ownSource, wayland::DataControlSource::destroy, nullptr, wl_proxy_get_version(m_ownSource),
                           WL_MARSHAL_FLAG_DESTROY);
    m_ownSource = nullptr;
    m_ownFormats.clear();
}

void WaylandDataControlPasteboard::destroyOffer(wl_proxy* offer)
{
    if (!offer)
        return;
    // A selection left pointing at a destroyed proxy would be used by the next requestFormats.
    if (offer == m_selection)
        m_selection = nullptr;
    wl_proxy_marshal_flags(offer, wayland::DataControlOffer::destroy, nullptr, wl_proxy_get_version(offer),
                           WL_MARSHAL_FLAG_DESTROY);
}

// Merges the items into one list of formats, offers it as a new source and waits for the
// compositor's verdict. Must run where events may be dispatched, since the roundtrip calls the
// handlers of this class.
bool WaylandDataControlPasteboard::writeItems(const std::vector<PasteboardItem>& items, bool transient)
{
    if (!isAvailable()) {
        logErrorMessage(QStringLiteral("No clipboard route: the compositor offers no data control"));
        return false;
    }
    // With a first item of text/plain "a" and a second of text/plain "b" and text/html, the list
    // becomes text/plain "a" and text/html, and then gains the UTF-8 name with "a".
    QList<QPair<QString, QByteArray>> formats;
    auto has = [&formats](const QString& name) {
        return std::any_of(formats.cbegin(), formats.cend(),
                           [&name](const auto& format) { return format.first == name; });
    };
    // One clipboard item: the first item's formats win, later items add formats it lacks.
    for (const PasteboardItem& item : items)
        for (const auto& [format, bytes] : item.formats)
            if (!has(format))
                formats.append({format, bytes});
    // Plain text is UTF-8 here; Wayland readers ask for it by this name.
    const QString utf8Text = kTextFormats.at(0);
    if (!has(utf8Text))
        for (const auto& [format, bytes] : std::as_const(formats))
            if (format == QLatin1String("text/plain")) {
                formats.append({utf8Text, bytes});
                // The append may move the list's storage, so the loop must not go on.
                break;
            }
    // The marker travels as one more format beside the data, so currentFormats() lists it too
    // while the source is ours.
    if (transient)
        formats.append({kTransientPasteboardType, kTransientPasteboardValue});

    // No events are dispatched between here and the roundtrip below, so the handlers do not run
    // while there is no source.
    destroyOwnSource();
    wl_proxy* manager = m_connection->dataControlManager();
    wl_proxy* source =
        wl_proxy_marshal_flags(manager, wayland::DataControlManager::createDataSource,
                               &zwlr_data_control_source_v1_interface, wl_proxy_get_version(manager), 0, nullptr);
    static const wayland::DataControlSourceListener sourceListener{&onSend, &onCancelled};
    wl_proxy_add_listener(
        source, reinterpret_cast<void (**)(void)>(const_cast<wayland::DataControlSourceListener*>(&sourceListener)),
        this);
    // The protocol wants the formats named before the source is set as the selection; offering one
    // later is an error.
    for (const auto& format : std::as_const(formats)) {
        const QByteArray name = format.first.toUtf8();
        wl_proxy_marshal_flags(source, wayland::DataControlSource::offer, nullptr, wl_proxy_get_version(source), 0,
                               name.constData());
    }
    // Both are stored before the roundtrip, which may already dispatch onSend, onSelection or
    // onCancelled, and these read them.
    m_ownSource = source;
    m_ownFormats = formats;
    wl_proxy_marshal_flags(m_device, wayland::DataControlDevice::setSelection, nullptr, wl_proxy_get_version(m_device),
                           0, source);
    // Only a clipboard the compositor took counts as written: a source it
    // cancelled at once, or a broken connection, is a failed write.
    if (!m_connection->roundtrip() || m_ownSource != source) {
        logErrorMessage(QStringLiteral("The compositor did not take our clipboard"));
        return false;
    }
    // onSelection ignored the echo of this write because m_ownSource was set, so the change is
    // counted here.
    bump();
    return true;
}

// A format we hold with no bytes gives an empty array, one we do not hold gives nullopt; onSend
// relies on the difference.
std::optional<QByteArray> WaylandDataControlPasteboard::ownData(const QString& format) const
{
    for (const auto& [name, bytes] : m_ownFormats)
        if (name == format)
            return bytes;
    return std::nullopt;
}

QStringList WaylandDataControlPasteboard::currentFormats() const
{
    if (!m_selection)
        return {};
    if (m_ownSource) {
        QStringList names;
        for (const auto& format : m_ownFormats)
            names.append(format.first);
        return names;
    }
    for (const auto& entry : m_offers)
        if (entry->proxy == m_selection)
            return entry->formats;
    return {};
}

// Returns the read ends to drain, one slot per format, or nullopt when `result` is already final:
// our own data, an empty clipboard, or an owner not asked again. A caller that gets descriptors
// must pass them to drainPipes, which closes them.
std::optional<std::vector<int>>
WaylandDataControlPasteboard::requestFormats(const QStringList& formats, std::vector<std::optional<QByteArray>>& result)
{
    result.assign(size_t(formats.size()), std::nullopt);
    if (m_ownSource) {
        // Asking ourselves through the compositor would wait on our own reply.
        for (qsizetype index = 0; index < formats.size(); ++index)
            result[size_t(index)] = ownData(formats.at(index));
        return std::nullopt;
    }
    if (!m_selection || !isAvailable() || formats.isEmpty())
        return std::nullopt;
    if (ownerFailedBefore()) {
        logMessage(QStringLiteral("The clipboard's owner did not answer before, not asking it again"));
        return std::nullopt;
    }
    // Every format is asked for at once and the pipes are drained together,
    // so a stopped owner costs the budget once, not once per format.
    std::vector<int> fds(size_t(formats.size()), -1);
    for (qsizetype index = 0; index < formats.size(); ++index) {
        int pipe[2];
        // The slot stays -1; drainPipes skips it and the format comes back without bytes, while
        // the others are still read.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            continue;
        const QByteArray name = formats.at(index).toUtf8();
        // The owner writes straight into the pipe. Our write end has to be closed afterwards, or
        // read() would not report the end and the format would use up the whole budget.
        wl_proxy_marshal_flags(m_selection, wayland::DataControlOffer::receive, nullptr,
                               wl_proxy_get_version(m_selection), 0, name.constData(), pipe[1]);
        ::close(pipe[1]); // The request carries a duplicate.
        fds[size_t(index)] = pipe[0];
    }
    // A flush is enough: the answers come through the pipes and not as Wayland events, which is
    // what lets a worker wait for them.
    m_connection->flush();
    return fds;
}

// Uses nothing but its arguments, so it can run off the main thread. It takes over the descriptors
// and has closed them all on return; results keep the order of `fds`.
WaylandDataControlPasteboard::Drained WaylandDataControlPasteboard::drainPipes(std::vector<int> fds,
                                                                               const Limits& limits)
{
    struct Read {
        int fd = -1;
        QByteArray bytes;
        bool complete = false;
    };
    std::vector<Read> reads(fds.size());
    for (size_t index = 0; index < fds.size(); ++index)
        reads[index].fd = fds[index];

    // One deadline covers all the pipes together; it does not start anew for each format.
    const QDeadlineTimer deadline(limits.budgetMs);
    qsizetype total = 0;
    std::vector<pollfd> waiting;
    std::vector<size_t> waitingIndex;
    while (true) {
        waiting.clear();
        waitingIndex.clear();
        for (size_t index = 0; index < reads.size(); ++index)
            if (reads[index].fd >= 0) {
                waiting.push_back({reads[index].fd, POLLIN, 0});
                waitingIndex.push_back(index);
            }
        if (waiting.empty() || deadline.hasExpired())
            break;
        // The remaining time can reach 0 after the check above, so the wait is at least 1 ms.
        const int ready =
            ::poll(waiting.data(), nfds_t(waiting.size()), int(std::max<qint64>(1, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a timeout or an error the pipes still open are left to the loop at the end, which
        // closes them and sets ranOut.
        if (ready <= 0)
            break;
        for (size_t slot = 0; slot < waiting.size(); ++slot) {
            if (!waiting[slot].revents)
                continue;
            Read& read = reads[waitingIndex[slot]];
            char buffer[65536];
            // One read per pipe and turn: the read end blocks, and poll has only promised that
            // this one read returns.
            const ssize_t count = ::read(read.fd, buffer, sizeof buffer);
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // With a limit of 100, a total of 80 and 30 new bytes, the format is dropped; if 50 of
            // the 80 were its own, the total falls to 30 and later formats have room again.
            if (count > 0 && total + count <= limits.maxTotalBytes) {
                read.bytes.append(buffer, count);
                total += count;
                continue;
            }
            // A format over the size limit is left out, its bytes given back.
            read.complete = count == 0;
            if (!read.complete)
                total -= read.bytes.size();
            ::close(read.fd);
            read.fd = -1;
        }
    }
    Drained drained;
    drained.formats.resize(reads.size());
    for (size_t index = 0; index < reads.size(); ++index) {
        Read& read = reads[index];
        // Bytes of an unfinished format are thrown away, so a cut-off value is not taken for a
        // whole one. A format dropped for its size or a read error has no open descriptor and does
        // not set ranOut.
        if (read.fd >= 0) {
            ::close(read.fd);
            drained.ranOut = true;
        } else if (read.complete) {
            drained.formats[index] = std::move(read.bytes);
        }
    }
    return drained;
}

void WaylandDataControlPasteboard::noteRanOut(qint64 askedAtChange)
{
    logErrorMessage(
        QStringLiteral("The clipboard's owner did not hand over its formats within %1 ms").arg(m_limits.budgetMs));
    // The count from the time of asking is stored, not the current one: during an async backup the
    // clipboard may have changed hands, and the failure belongs to the old owner.
    m_failedAtChange = askedAtChange;
}

// The blocking read: the calling thread waits up to budgetMs. The result has one entry per
// requested format, in the same order, even when nothing was read.
std::vector<std::optional<QByteArray>> WaylandDataControlPasteboard::readFormats(const QStringList& formats)
{
    std::vector<std::optional<QByteArray>> result;
    std::optional<std::vector<int>> fds = requestFormats(formats, result);
    if (!fds)
        return result;
    Drained drained = drainPipes(std::move(*fds), m_limits);
    if (drained.ranOut)
        noteRanOut(m_changeCount);
    // A member of a local is copied by a plain return, hence the move.
    return std::move(drained.formats);
}

// With maxFormats 2 and the formats TARGETS, text/plain, UTF8_STRING and STRING, the middle two
// are wanted and `skipped` rises by 1; TARGETS is not counted.
QStringList WaylandDataControlPasteboard::backupFormats(int& skipped)
{
    QStringList wanted;
    for (const QString& format : currentFormats()) {
        if (isSelectionMetaTarget(format))
            continue;
        if (wanted.size() >= m_limits.maxFormats) {
            ++skipped;
            continue;
        }
        wanted.append(format);
    }
    return wanted;
}

// `wanted` and `bytes` run in parallel. `complete` tells whether the owner answered in time and is
// passed on as given: formats left out for size or number are logged but do not change it.
PasteboardBackup WaylandDataControlPasteboard::backupOf(const QStringList& wanted,
                                                        const std::vector<std::optional<QByteArray>>& bytes,
                                                        int skipped, bool complete)
{
    PasteboardItem item;
    for (qsizetype index = 0; index < wanted.size(); ++index) {
        if (bytes[size_t(index)])
            item.formats.append({wanted.at(index), *bytes[size_t(index)]});
        else
            ++skipped;
    }
    if (skipped > 0)
        logMessage(QStringLiteral("Clipboard backup left out %1 formats").arg(skipped));
    if (item.isEmpty())
        return {{}, complete};
    return {{item}, complete};
}

PasteboardBackup WaylandDataControlPasteboard::backup()
{
    int skipped = 0;
    const QStringList wanted = backupFormats(skipped);
    if (wanted.isEmpty())
        return {};
    const std::vector<std::optional<QByteArray>> bytes = readFormats(wanted);
    // Asked after the read on purpose, so that a timeout noted by readFormats just now marks this
    // backup incomplete.
    return backupOf(wanted, bytes, skipped, m_ownSource || !ownerFailedBefore());
}

QCoro::Task<PasteboardBackup> WaylandDataControlPasteboard::backupAsync()
{
    int skipped = 0;
    const QStringList wanted = backupFormats(skipped);
    if (wanted.isEmpty())
        co_return PasteboardBackup{};
    std::vector<std::optional<QByteArray>> bytes;
    std::optional<std::vector<int>> fds = requestFormats(wanted, bytes);
    if (fds) {
        // The pipes drain on a worker: the windows go on answering while the
        // owner is waited for.
        const qint64 askedAt = m_changeCount;
        // The lambda holds the descriptors and a copy of the limits but not `this`, which may be
        // gone before the worker ends.
        QFuture<Drained> future =
            QtConcurrent::run([fds = std::move(*fds), limits = m_limits] { return drainPipes(fds, limits); });
        QPointer<WaylandDataControlPasteboard> self(this);
        auto draining = qCoro(future).waitForFinished();
        Drained drained = co_await draining;
        // The pasteboard can be destroyed during the wait. Up to this check only locals of the
        // coroutine may be touched.
        if (!self)
            co_return PasteboardBackup{};
        if (drained.ranOut)
            self->noteRanOut(askedAt);
        bytes = std::move(drained.formats);
        // Completeness comes from this drain alone, since by now the clipboard may be a different
        // one from the one that was asked.
        co_return self->backupOf(wanted, bytes, skipped, !drained.ranOut);
    }
    // Reached without any wait: the data was our own, or the owner was not asked.
    co_return backupOf(wanted, bytes, skipped, m_ownSource || !ownerFailedBefore());
}

// Takes the first name in kTextFormats that the clipboard offers: with STRING and text/plain on
// it, text/plain is read. A read that fails gives an empty string, as does a clipboard without
// text.
QString WaylandDataControlPasteboard::text()
{
    const QStringList formats = currentFormats();
    for (const QString& format : kTextFormats)
        if (formats.contains(format))
            return QString::fromUtf8(readFormats({format}).front().value_or(QByteArray()));
    return {};
}

bool WaylandDataControlPasteboard::hasText()
{
    // Compares names alone, so the owner is not asked for data and a stopped one costs no time.
    const QStringList formats = currentFormats();
    return std::any_of(kTextFormats.cbegin(), kTextFormats.cend(),
                       [&formats](const QString& format) { return formats.contains(format); });
}

void WaylandDataControlPasteboard::clear()
{
    if (!isAvailable())
        return;
    // Must come first: while m_ownSource is set, onSelection returns before it looks at the
    // pending clears.
    destroyOwnSource();
    wl_proxy_marshal_flags(m_device, wayland::DataControlDevice::setSelection, nullptr, wl_proxy_get_version(m_device),
                           0, nullptr);
    ++m_ownClearsPending;
    // Does not wait for the compositor; the echo arrives later from the event loop, which is why
    // it has to be counted.
    m_connection->flush();
    bump();
}

} // namespace velm

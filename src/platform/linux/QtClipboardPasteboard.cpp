/*
 * Saves, reads and replaces the desktop clipboard by one of two routes. When Qt holds the data or
 * the platform is not xcb, calls go through QClipboard; otherwise an XcbSelectionReader asks the
 * owning program within a time budget. Both routes share a change count, which also dates the
 * memory of an owner that ran out of time. A foreign backup is split into a static read that
 * touches no member, so it can run on a worker, and a finishing step that logs and records the
 * outcome.
 */
#include "platform/linux/QtClipboardPasteboard.h"

#include "platform/linux/XcbSelectionReader.h"
#include "util/Logger.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>

namespace velm {
namespace {

// Formats that are no data of the user's: the toolkit's own conversions (they
// would offer the same data twice under a private name) and the X selection
// protocol's meta targets, which Qt lists for other owners.
bool isSynthesizedFormat(const QString& format)
{
    static const QStringList metaTargets{QStringLiteral("TARGETS"),        QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"),      QStringLiteral("SAVE_TARGETS"),
                                         QStringLiteral("DELETE"),         QStringLiteral("INSERT_SELECTION"),
                                         QStringLiteral("INSERT_PROPERTY")};
    return format.startsWith(QStringLiteral("application/x-qt-")) || metaTargets.contains(format);
}

// X11 targets that are no bytes of their own: server resources by id, and the
// legacy text encodings Qt folds into "text/plain" as it reads.
bool isUnreadableTarget(const QString& target)
{
    static const QStringList targets{QStringLiteral("PIXMAP"),   QStringLiteral("BITMAP"),
                                     QStringLiteral("DRAWABLE"), QStringLiteral("COLORMAP"),
                                     QStringLiteral("WINDOW"),   QStringLiteral("ATOM"),
                                     QStringLiteral("TEXT"),     QStringLiteral("COMPOUND_TEXT")};
    return targets.contains(target);
}

const QString kUtf8String = QStringLiteral("UTF8_STRING");
const QString kLatin1String = QStringLiteral("STRING");
const QString kPlainText = QStringLiteral("text/plain");

/// Plain text under the name Qt gives it ("text/plain", UTF-8), from the
/// best of the string targets that arrived.
std::optional<QByteArray> plainTextOf(const QList<QPair<QString, QByteArray>>& formats)
{
    // The pointer leads into `formats`, so the bytes are copied out on return; null means the
    // target did not arrive, which differs from arriving empty.
    auto find = [&formats](const QString& name) -> const QByteArray* {
        for (const auto& [format, bytes] : formats)
            if (format == name)
                return &bytes;
        return nullptr;
    };
    if (const QByteArray* utf8 = find(kUtf8String))
        return *utf8;
    if (const QByteArray* plain = find(kPlainText))
        return *plain;
    // STRING holds Latin-1, so it is re-encoded: the single byte 0xE9 becomes 0xC3 0xA9.
    if (const QByteArray* latin1 = find(kLatin1String))
        return QString::fromLatin1(*latin1).toUtf8();
    return std::nullopt;
}

// Matches exact names only. A target such as "text/plain;charset=utf-8" is not folded in here, so
// a backup keeps it as a format of its own.
bool isStringTarget(const QString& target)
{
    return target == kUtf8String || target == kLatin1String || target == kPlainText;
}

} // namespace

QtClipboardPasteboard::QtClipboardPasteboard(QObject* parent) : QtClipboardPasteboard(Limits{}, parent) {}

QtClipboardPasteboard::QtClipboardPasteboard(Limits limits, QObject* parent) : Pasteboard(parent), m_limits(limits)
{
    // Changes made by writeItems() and clear() arrive here with m_writing set and are skipped,
    // because those methods bump the count themselves; counting here too would report one write
    // twice.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (!m_writing)
            bump();
    });
}

QtClipboardPasteboard::~QtClipboardPasteboard() = default;

void QtClipboardPasteboard::bump()
{
    ++m_changeCount;
    emit changed();
}

// The reader is created on first need and then kept. Null is also returned when it has no
// connection, so callers fall back to QClipboard.
XcbSelectionReader* QtClipboardPasteboard::foreignReader()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QGuiApplication::clipboard()->ownsClipboard())
        return nullptr;
    if (!m_reader)
        m_reader = std::make_unique<XcbSelectionReader>();
    return m_reader->isConnected() ? m_reader.get() : nullptr;
}

// A failure holds only for the same owner at the same change count: one noted at count 7 lapses
// when bump() makes it 8. The initial -1 never matches, as the count starts at 0 and only rises.
bool QtClipboardPasteboard::ownerFailedBefore(std::uint32_t owner) const
{
    if (owner != m_failedOwner || m_failedAtChange != m_changeCount)
        return false;
    logMessage(QStringLiteral("The clipboard's owner did not answer before, not asking it again"));
    return true;
}

void QtClipboardPasteboard::markOwnerFailed(std::uint32_t owner)
{
    logErrorMessage(
        QStringLiteral("The clipboard's owner did not hand over its formats within %1 ms").arg(m_limits.budgetMs));
    m_failedOwner = owner;
    m_failedAtChange = m_changeCount;
}

PasteboardBackup QtClipboardPasteboard::backup()
{
    XcbSelectionReader* reader = foreignReader();
    if (!reader)
        return {toolkitBackup(), true};
    const std::uint32_t owner = reader->owner();
    if (!owner)
        return {};
    // The false marks the backup as incomplete, so that its empty list is not taken for an empty
    // clipboard.
    if (ownerFailedBefore(owner))
        return {{}, false};
    return finishForeignBackup(owner, readForeignBackup(*reader, m_limits));
}

QCoro::Task<PasteboardBackup> QtClipboardPasteboard::backupAsync()
{
    XcbSelectionReader* reader = foreignReader();
    if (!reader)
        co_return PasteboardBackup{toolkitBackup(), true};
    const std::uint32_t owner = reader->owner();
    if (!owner)
        co_return PasteboardBackup{};
    if (ownerFailedBefore(owner))
        co_return PasteboardBackup{{}, false};
    // On a worker, over a connection of its own (a reader is one thread's):
    // the windows go on answering while the owner is waited for.
    QFuture<ForeignBackup> future = QtConcurrent::run([limits = m_limits] {
        // The limits are captured by value, so the worker never touches this object. Without a
        // connection the result is incomplete and counts as an unanswered owner.
        XcbSelectionReader own;
        return own.isConnected() ? readForeignBackup(own, limits) : ForeignBackup{{{}, false}, true, 0};
    });
    // This object may be destroyed while the coroutine is suspended. The backup is then still
    // handed over, but without logging or recording anything in members.
    QPointer<QtClipboardPasteboard> self(this);
    auto reading = qCoro(future).waitForFinished();
    ForeignBackup read = co_await reading;
    if (!self)
        co_return std::move(read.backup);
    co_return self->finishForeignBackup(owner, std::move(read));
}

QtClipboardPasteboard::ForeignBackup QtClipboardPasteboard::readForeignBackup(XcbSelectionReader& reader,
                                                                              const Limits& limits)
{
    // One deadline covers both the list of targets and their data: if the list takes 150 of 200
    // ms, 50 ms remain for the contents.
    const QDeadlineTimer deadline(limits.budgetMs);
    const std::optional<QStringList> offered = reader.targets(deadline);
    if (!offered)
        return {{{}, false}, true, 0};
    QStringList wanted;
    int skipped = 0;
    bool text = false;
    for (const QString& target : *offered) {
        if (isSynthesizedFormat(target) || isUnreadableTarget(target))
            continue;
        if (isStringTarget(target)) {
            text = true;
            continue;
        }
        // Once a string target has been seen, one place is held back for it: with a limit of 64
        // and text listed first, 63 other targets fit.
        if (wanted.size() >= limits.maxFormats - (text ? 1 : 0)) {
            ++skipped;
            continue;
        }
        wanted.append(target);
    }
    // The string targets are one format to Qt: asked for once, in the best
    // encoding the owner has.
    if (text) {
        for (const QString& encoding : {kUtf8String, kPlainText, kLatin1String})
            if (offered->contains(encoding)) {
                wanted.prepend(encoding);
                break;
            }
    }
    XcbSelectionReader::Result read = reader.read(wanted, deadline, limits.maxTotalBytes);
    PasteboardItem item;
    for (auto& [target, bytes] : read.formats) {
        // Whichever encoding arrived is stored as UTF-8 under "text/plain", the name Qt uses, so
        // that writeItems() can put it back as ordinary text.
        if (isStringTarget(target))
            item.formats.append({kPlainText, plainTextOf({{target, bytes}}).value_or(QByteArray())});
        else
            item.formats.append({target, std::move(bytes)});
    }
    // Only unanswered formats make the backup incomplete; those dropped for a limit are merely
    // counted. Two over the format limit and one left out by the reader give skipped = 3 with
    // complete still true.
    skipped += read.leftOut + read.unanswered;
    const bool complete = read.unanswered == 0;
    // An item without formats is not returned, so callers get an empty list instead of one blank
    // item.
    if (item.isEmpty())
        return {{{}, complete}, !complete, skipped};
    return {{{item}, complete}, !complete, skipped};
}

PasteboardBackup QtClipboardPasteboard::finishForeignBackup(std::uint32_t owner, ForeignBackup read)
{
    if (read.ownerUnanswered)
        markOwnerFailed(owner);
    if (read.skipped > 0)
        logMessage(QStringLiteral("Clipboard backup left out %1 formats").arg(read.skipped));
    return std::move(read.backup);
}

std::vector<PasteboardItem> QtClipboardPasteboard::toolkitBackup()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    PasteboardItem item;
    qsizetype total = 0;
    int skipped = 0;
    for (const QString& format : data->formats()) {
        if (isSynthesizedFormat(format))
            continue;
        if (item.formats.size() >= m_limits.maxFormats) {
            ++skipped;
            continue;
        }
        // The size is known only after fetching. A format that does not fit is passed over without
        // ending the loop: with 60 of 64 MiB used, a 10 MiB format is dropped and a later 3 MiB
        // one is still kept.
        const QByteArray bytes = data->data(format);
        if (total + bytes.size() > m_limits.maxTotalBytes) {
            ++skipped;
            continue;
        }
        total += bytes.size();
        item.formats.append({format, bytes});
    }
    if (skipped > 0)
        logMessage(QStringLiteral("Clipboard backup left out %1 formats over the size limit").arg(skipped));
    if (item.isEmpty())
        return {};
    return {item};
}

bool QtClipboardPasteboard::writeItems(const std::vector<PasteboardItem>& items, bool transient)
{
    // The X11 clipboard holds one item: the first one's formats win, later items add formats it lacks.
    auto* data = new QMimeData;
    for (const PasteboardItem& item : items)
        for (const auto& [format, bytes] : item.formats)
            if (!data->hasFormat(format))
                data->setData(format, bytes);
    if (transient)
        data->setData(kTransientPasteboardType, kTransientPasteboardValue);
    m_writing = true;
    // The clipboard takes ownership of `data`, so it is not deleted here. The flag must be set
    // around this call, since dataChanged can be emitted from inside it.
    QGuiApplication::clipboard()->setMimeData(data);
    m_writing = false;
    bump();
    return true;
}

QString QtClipboardPasteboard::text()
{
    XcbSelectionReader* reader = foreignReader();
    if (!reader)
        return QGuiApplication::clipboard()->text();
    const std::uint32_t owner = reader->owner();
    if (!owner || ownerFailedBefore(owner))
        return {};
    const XcbSelectionReader::Result read =
        reader->read({kUtf8String, kLatin1String}, QDeadlineTimer(m_limits.budgetMs), m_limits.maxTotalBytes);
    // The owner is marked only if nothing at all arrived. When UTF8_STRING came but STRING went
    // unanswered, the text is used and the owner is asked again next time.
    if (read.unanswered > 0 && read.formats.isEmpty())
        markOwnerFailed(owner);
    return QString::fromUtf8(plainTextOf(read.formats).value_or(QByteArray()));
}

bool QtClipboardPasteboard::hasText()
{
    XcbSelectionReader* reader = foreignReader();
    if (!reader) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText();
    }
    const std::uint32_t owner = reader->owner();
    if (!owner || ownerFailedBefore(owner))
        return false;
    // Only the list of targets is requested, so no text is transferred to answer this.
    const std::optional<QStringList> offered = reader->targets(QDeadlineTimer(m_limits.budgetMs));
    if (!offered) {
        markOwnerFailed(owner);
        return false;
    }
    return std::any_of(offered->cbegin(), offered->cend(), [](const QString& target) {
        return isStringTarget(target) || target == QLatin1String("text/plain;charset=utf-8");
    });
}

void QtClipboardPasteboard::clear()
{
    m_writing = true;
    QGuiApplication::clipboard()->clear();
    m_writing = false;
    bump();
}

} // namespace velm

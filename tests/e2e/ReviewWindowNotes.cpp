/*
 * Prepares meetings on disk for a desktop under test, then reaches their notes in two ways:
 * through the accessibility bus, as shown in the review window, and through meta.json, as saved.
 * Meetings built in memory go through writeMeetings, which fills the list of folders that later
 * checks of the saved notes take. On screen, a node found by field is what textStart reads and
 * focusStart clicks. Finding and clicking go through the shared MeetingWindowRoad, while reading
 * text uses a bus connection that the object opens for itself and closes when destroyed.
 */
#include "ReviewWindowNotes.h"

#include "DictationDesktop.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseQueue.h"
#include "database/RecordingRepository.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "support/EventLoop.h"
#include "util/Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>

namespace velm::test {

namespace {

constexpr unsigned kNotesTextRole = 61;
constexpr unsigned kNotesEntryRole = 79;
constexpr auto kEditableState = static_cast<AtspiClient::State>(7);

/// Whether the file's first `member` is followed by `start`. The file is
/// mapped, opened afresh each time (a save replaces it), and searched only
/// up to that member: polling a meta.json of hundreds of megabytes must not
/// read it whole, nor copy it, or the poll itself delays what it measures.
/// A member name cannot occur inside a JSON string: quotes there are escaped.
bool memberStartsWith(const QString& path, const QByteArray& member, const QByteArray& start)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file has nothing to map, so it counts as no match, as does a file that is missing
    // or cannot be opened. A caller that polls simply tries again.
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    const auto* bytes = reinterpret_cast<const char*>(mapped);
    // The mapping has no terminating zero, so the search is given both lengths instead of using
    // string functions.
    const void* found = memmem(bytes, size_t(size), member.constData(), size_t(member.size()));
    bool starts = false;
    if (found) {
        const char* value = static_cast<const char*>(found) + member.size();
        // The bytes left after the member are counted first, so the comparison cannot run past the
        // mapping. If the file ends right after the member, 0 bytes are left and a 5-byte start
        // gives false. An empty start matches as soon as the member is found.
        starts =
            bytes + size - value >= start.size() && std::memcmp(value, start.constData(), size_t(start.size())) == 0;
    }
    file.unmap(const_cast<uchar*>(mapped));
    return starts;
}

} // namespace

ReviewWindowNotes::ReviewWindowNotes(const DictationDesktop& desktop, MeetingWindowRoad& road) : m_road(road)
{
    static std::atomic<int> instances{0};
    // Qt keeps bus connections by name for the whole process, so two objects with the same name
    // would share one. The first object gets "velm-review-notes-1", the next
    // "velm-review-notes-2".
    m_connectionName = QStringLiteral("velm-review-notes-%1").arg(++instances);
    // The address comes from the desktop's environment, not the test process's own, which may
    // belong to another session.
    QDBusConnection session =
        QDBusConnection::connectToBus(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                      m_connectionName + QStringLiteral("-session"));
    // Accessibility has a bus of its own, and the session bus is needed only to ask for its
    // address.
    const QDBusMessage reply =
        session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (!reply.arguments().isEmpty())
        QDBusConnection::connectToBus(reply.arguments().first().toString(), m_connectionName);
}

ReviewWindowNotes::~ReviewWindowNotes()
{
    // Both connections live in Qt's table beyond the constructor's local objects, so they have to
    // be closed by name.
    QDBusConnection::disconnectFromBus(m_connectionName);
    QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-session"));
}

std::optional<AtspiNode> ReviewWindowNotes::field(NotesPane pane) const
{
    const auto window = m_road.window(QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle));
    if (!window)
        return std::nullopt;
    // The match is on the exact text, so a changed placeholder in the application makes the search
    // return nothing.
    const QString placeholder = pane == NotesPane::summary
                                    ? QStringLiteral("Your meeting summary will appear here.")
                                    : QStringLiteral("A space for private notes about your meeting.");
    AtspiClient& a = m_road.accessibility();
    // Hidden parts (the live window's own panes) are passed over whole: each
    // question asked here is answered on the application's GUI thread.
    QList<AtspiNode> pending = a.children(*window);
    // The bound counts hidden nodes too, and ends the search in a very large or changing tree.
    for (int visited = 0; !pending.isEmpty() && visited < 4000; ++visited) {
        const AtspiNode node = pending.takeFirst();
        if (!a.hasState(node, AtspiClient::State::showing))
            continue;
        const unsigned role = a.role(node);
        // The role is compared first, so the description is asked only of text fields.
        if ((role == kNotesTextRole || role == kNotesEntryRole) && a.description(node) == placeholder)
            return node;
        const QList<AtspiNode> below = a.children(node);
        // Prepending from last to first keeps the children in order ahead of what was pending:
        // children A and B before a pending C give A, B, C, a depth-first walk.
        for (qsizetype index = below.size() - 1; index >= 0; --index)
            pending.prepend(below[index]);
    }
    return std::nullopt;
}

QString ReviewWindowNotes::textStart(const AtspiNode& node, int length) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.busName, node.path, QStringLiteral("org.a11y.atspi.Text"),
                                                       QStringLiteral("GetText"));
    // GetText takes a start and an end offset, the end not included, so 0 and 20 give the first 20
    // characters.
    call << 0 << length;
    // The node's bus name is valid on the accessibility bus only, hence this connection. An error
    // or no reply within 3 seconds gives an empty string, which looks the same as an empty field.
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

QString ReviewWindowNotes::focusStart(const AtspiNode& node)
{
    // A long note is prepared in the background before it takes keys.
    if (!waitUntil([&] { return m_road.accessibility().hasState(node, kEditableState); }, 60'000))
        return QStringLiteral("the notes never became editable");
    const QRect area = m_road.accessibility().screenExtents(node);
    if (area.isEmpty())
        return QStringLiteral("the notes field has no place on screen");
    // A field whose corner is at (100, 200) is clicked at (124, 212), inside its edge.
    if (!m_road.keys().click(area.topLeft() + QPoint(24, 12)))
        return QStringLiteral("the notes field could not be clicked");
    // Keys go to whatever has the focus, so Ctrl+Home must wait until the field has it.
    if (!waitUntil([&] { return m_road.accessibility().isFocusedTextField(node); }, 20'000))
        return QStringLiteral("the notes did not take the keyboard");
    if (!m_road.keys().press({QStringLiteral("Control_L"), QStringLiteral("Home")}))
        return QStringLiteral("Ctrl+Home could not be pressed");
    return {};
}

RecordingMetadata shortMeeting(const QString& title)
{
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(QDateTime::currentDateTime().addSecs(-3600));
    metadata.kind = recordingKindFromText(RecordingKindText::meeting);
    metadata.modeName = QStringLiteral("Meeting");
    metadata.duration = 60'000;
    metadata.title = title;
    metadata.rawResult = QStringLiteral("We looked at the numbers.");
    metadata.result = metadata.rawResult;
    // The private notes and the summary begin with different words, so a check of one pane cannot
    // pass on the other's text.
    metadata.privateNotes = QStringLiteral("Bench notes of the meeting");
    metadata.llmResult = QStringLiteral("Summary of the meeting");
    // The segments run from 0 to 8, 10 to 18 and 20 to 28 seconds, within the 60,000 ms duration.
    // Their speaker numbers 0 to 2 must match those in the speakers list below.
    for (int i = 0; i < 3; ++i) {
        RecordingSegment segment;
        segment.start = float(i * 10);
        segment.end = float(i * 10 + 8);
        segment.text = QStringLiteral("We looked at the numbers.");
        segment.speaker = i;
        metadata.segments.push_back(segment);
    }
    metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}, {.name = "Cleo", .number = 2}};
    return metadata;
}

void makeEveryoneSpeak(RecordingMetadata& metadata, int count)
{
    metadata.segments.clear();
    metadata.speakers.clear();
    // The count must not be negative: converted to size_t it would become a huge size.
    metadata.segments.reserve(size_t(count));
    metadata.speakers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        RecordingSegment segment;
        segment.start = float(i);
        segment.end = float(i) + 0.9f;
        segment.text = QStringLiteral("Yes.");
        segment.speaker = i;
        metadata.segments.push_back(segment);
        metadata.speakers.push_back({.name = QStringLiteral("Speaker name %1").arg(i), .number = i});
    }
    // One second per segment, in milliseconds: 3 speakers end at 2.9 s and give 3000. The LL makes
    // the product 64-bit, so a large count does not overflow int.
    metadata.duration = count * 1000LL;
}

QString writeMeetings(const DictationDesktop& desktop, std::vector<RecordingMetadata> meetings, QStringList& folders)
{
    const QString recordings = QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings"));
    const QString databaseFolder = QDir(desktop.dataHome()).filePath(QStringLiteral("velmorandine/database"));
    QDir(recordings).removeRecursively();
    QDir(databaseFolder).removeRecursively();
    if (!QDir().mkpath(recordings) || !QDir().mkpath(databaseFolder))
        return QStringLiteral("cannot make the data folders");
    DatabaseManager database(QDir(databaseFolder).filePath(QString::fromLatin1(DatabaseManager::kFileName)));
    if (!database.open())
        return QStringLiteral("the database did not open: ") + database.openError();
    folders.clear();
    std::vector<RecordingTable> rows;
    const qint64 firstSecond = QDateTime::currentSecsSinceEpoch() - 3600;
    for (RecordingMetadata& metadata : meetings) {
        // The number of folders made so far is added to the first second, so names differ even
        // though the meetings are written at once: 5000, 5001, 5002.
        const QString folder = QDir(recordings).filePath(QString::number(firstSecond + folders.size()));
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot make ") + folder;
        try {
            RecordingMetadataWriter().write(folder, metadata);
        } catch (const DomainError&) {
            // Opening for writing only truncates the file, so anything the writer left there is
            // replaced. Exceptions other than DomainError pass to the caller.
            QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
            if (!file.open(QIODevice::WriteOnly) || file.write(metadata.toJson()) < 0)
                return QStringLiteral("cannot write meta.json in ") + folder;
        }
        // The row is made before the metadata is emptied, and takes the folder's last path part as
        // its name, which ties it to the folder on disk.
        rows.push_back(metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false));
        // Frees this meeting's text at once, so large meetings do not all stay in memory until the
        // end.
        metadata = {};
        folders << folder;
    }
    // Counted before the write, because the lambda moves the rows away.
    const qint64 expected = qint64(rows.size());
    const qint64 written = database.queue()->write(
        [&rows](SqlConnection& db) { return RecordingRepository::upsertRecordings(std::move(rows), db); });
    return written == expected ? QString() : QStringLiteral("%1 of %2 meetings written").arg(written).arg(expected);
}

bool storedNotesStartWith(const QString& folder, NotesPane pane, const QString& start)
{
    // The key includes the space after the colon and the opening quote, so it matches only JSON
    // laid out that way with a string value. The text after it is compared as stored, with escapes
    // not decoded.
    const QByteArray key = pane == NotesPane::summary ? "\"llmResult\": \"" : "\"privateNotes\": \"";
    return memberStartsWith(QDir(folder).filePath(QStringLiteral("meta.json")), key, start.toUtf8());
}

} // namespace velm::test

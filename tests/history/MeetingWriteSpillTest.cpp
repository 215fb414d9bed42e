// The copy of what a full disk refused of a meeting, and its put-back
// through the real folders: each thing the held-meetings folder may hold
// (links, FIFOs, another user's files, a ledger naming elsewhere, a copy
// older than the record or of another meeting, damaged or huge files) and
// what the put-back does with it. Another user is uid 65534 (files chowned
// to it; as root, permissions deny nothing, so ownership is what counts).
#include "history/MeetingWriteSpill.h"

#include "history/MeetingWriteSpillLedger.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingSession.h"
#include "support/SkipOrFail.h"
#include "support/TempDir.h"
#include "util/Error.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <iostream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velm {
namespace {

constexpr uid_t kOtherUser = 65534;

// A file that cannot be opened reads as empty, so callers that must tell the two apart check for
// the file itself.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. A failed assertion leaves this function only; the calling test goes
// on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

/// Pages of one Ogg stream, a second of audio each.
std::vector<QByteArray> oggPages(int serial, int count)
{
    // The serial number is written in each page's header and is what tells one stream from
    // another.
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::vector<QByteArray> pages;
    for (int i = 0; i < count; ++i) {
        // Each body has its own length and letter, so pages lost, doubled or out of order change
        // the joined bytes.
        QByteArray body(200 + i, char('a' + i));
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(body.data());
        packet.bytes = body.size();
        packet.b_o_s = i == 0;
        // The position counts samples at 48 kHz up to the end of the page: the third page carries
        // 144000, which is 3 s.
        packet.granulepos = ogg_int64_t(i + 1) * 48000;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // Flushing after each packet forces a page out; libogg would otherwise gather such small
        // packets into one. The page points into the stream's own buffers, so its bytes are copied
        // before the next call.
        while (ogg_stream_flush(&stream, &page))
            pages.push_back(QByteArray(reinterpret_cast<const char*>(page.header), page.header_len) +
                            QByteArray(reinterpret_cast<const char*>(page.body), page.body_len));
    }
    ogg_stream_clear(&stream);
    return pages;
}

// `to` is left out: 0 to 3 gives the first three pages, 3 to 6 the rest.
QByteArray joined(const std::vector<QByteArray>& pages, std::size_t from, std::size_t to)
{
    QByteArray bytes;
    for (std::size_t i = from; i < to; ++i)
        bytes += pages[i];
    return bytes;
}

/// A meeting ended on a full disk: meta.json holds notes "A", output.ogg
/// three of six seconds; the copy holds notes "A B", the transcript and the
/// last three seconds.
struct HeldMeeting {
    // Declared first, because the paths below are built from it, and destroyed last.
    test::TempDir dir;
    QString recordings = dir.filePath("recordings");
    QString root = dir.filePath("held");
    QString id = QStringLiteral("1714554000");
    QString folder = QDir(recordings).filePath(id);
    // The copy has the same name under the held root as the meeting's folder has under the
    // recordings.
    QString copy = QDir(root).filePath(id);
    std::vector<QByteArray> pages = oggPages(0x5eed, 6);
    /// The errno a meta.json write fails with (0: none).
    std::atomic<int> refusal{0};
    /// Run once, at the first write of meta.json after make(), however it is written.
    std::function<void()> beforeWrite;
    // Stays false while make() runs, so the record written there does not use up `beforeWrite`.
    bool made = false;
    // The hook is taken out before it is called, so a hook that itself writes a record does not
    // start itself again.
    void aboutToWrite()
    {
        if (made && beforeWrite)
            std::exchange(beforeWrite, nullptr)();
    }
    // Stands in for the writer's file access. The refusal is thrown before anything is touched, so
    // the stored meta.json stays as it was, and without one the real atomic write runs.
    RecordingMetadataWriter writer{[this](const QString& path, const QByteArray& data) {
        aboutToWrite();
        if (refusal.load() != 0)
            throw fileWriteError(path, refusal.load());
        writePrivateFileAtomically(path, data);
    }};
    /// The put-back's writes into the meeting's folder, with `refusal` and
    /// `beforeWrite` (run once the folder is checked, before it is written).
    struct Files : MeetingWriteSpill::FolderFileWriter {
        // Keeps a pointer to its owner, as the writer's lambda does. Both stay good because the
        // atomic member makes HeldMeeting impossible to copy or move.
        explicit Files(HeldMeeting* owner) : meeting(owner) {}
        HeldMeeting* meeting;
        void replace(int folder, const char* name, const QByteArray& bytes, int source, qint64 size) const override
        {
            // The hook comes before the refusal is looked at, so it could set one for this very
            // write. The audio does not come this way: the cases with a refusal still expect it
            // appended.
            meeting->aboutToWrite();
            if (meeting->refusal.load() != 0)
                throw fileWriteError(QString::fromLatin1(name), meeting->refusal.load());
            FolderFileWriter::replace(folder, name, bytes, source, size);
        }
    } files{this};
    // Goes over the whole held root, so a second call shows whether anything is left to try again.
    std::vector<MeetingWriteSpill::Restored> restore()
    {
        return MeetingWriteSpill::restore(root, recordings, writer, std::nullopt, &files);
    }

    // The common starting point of the stored and the held record. Both carry this datetime; a
    // record with another one counts as a different meeting's.
    RecordingMetadata recordA()
    {
        RecordingMetadata record;
        record.kind = RecordingKind::meeting;
        record.datetime = QStringLiteral("2024-05-01T09:00:00");
        record.privateNotes = QStringLiteral("A");
        return record;
    }
    // Follows the order of a real meeting: the record, the audio that still fitted and the
    // in-progress marker are stored first, and only then are writes refused. The table's cases
    // start from this state and each spoil one thing.
    void make()
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        writer.write(folder, recordA());
        put(QDir(folder).filePath("output.ogg"), joined(pages, 0, 3));
        put(QDir(folder).filePath(kMeetingInProgressFileName), {});
        MeetingWriteSpill spill(root, folder);
        const QByteArray rest = joined(pages, 3, 6);
        // The first argument is where the refused bytes belong, which is the length output.ogg has
        // now. The held pages thus follow on from the three stored ones.
        spill.audioRefused(joined(pages, 0, 3).size(), rest.constData(), std::size_t(rest.size()));
        // Six seconds of audio were given in all. With three stored and three held, a complete
        // put-back reports 0 seconds lost.
        spill.audioGiven(6 * RecordingSession::kOpusSampleRate);
        RecordingMetadata held = recordA();
        held.privateNotes = QStringLiteral("A B");
        held.result = QStringLiteral("We open the budget.");
        spill.recordRefused(held.toJson(), true);
        // Without the ledger there is no copy to put back, and the cases below would have nothing
        // to show.
        ASSERT_TRUE(QFileInfo(QDir(copy).filePath("held.json")).isFile());
        made = true;
    }
    QString inCopy(const char* name) const { return QDir(copy).filePath(name); }
    // The name a copy gets when it is set aside. Each case has a directory of its own, so this one
    // name is enough.
    QString keptAside() const { return copy + ".kept-1"; }
    QByteArray meta() const { return contents(QDir(folder).filePath("meta.json")); }
    QByteArray audio() const { return contents(QDir(folder).filePath("output.ogg")); }
    // Rewrites the ledger with its other members kept, so a case can make one value wrong and
    // leave the rest believable.
    void editLedger(const std::function<void(QJsonObject&)>& change)
    {
        QJsonObject ledger = QJsonDocument::fromJson(contents(inCopy("held.json"))).object();
        change(ledger);
        put(inCopy("held.json"), QJsonDocument(ledger).toJson());
    }
};

// The file has to go first, since mkfifo refuses a name in use. Opening a FIFO to read waits for a
// writer, and there is none: a put-back that simply opened it would hang here.
void replaceWithFifo(const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Gives the file its length without writing data, so one of several gigabytes takes hardly any
// room on filesystems with sparse files.
void makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size));
}

/// False when this user cannot give files away (not root): the case is skipped.
bool chownToOther(const QString& path)
{
    // lchown changes a link itself and not what it points to.
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

TEST(MeetingWriteSpillTest, ThePutBackTakesOnlyWhatBelongsAndNeverGoesOverNewerWork)
{
    // `gone` means the copy was removed, `stays` that it is still under its own name, and
    // `keptAside` that it was renamed and is no longer tried.
    enum class Copy { gone, stays, keptAside };
    struct Case {
        const char* name;
        /// Returns false when the case cannot be set up here (no second user).
        std::function<bool(HeldMeeting&)> arrange;
        // The record and the audio are judged apart: one may go back while the other is kept
        // aside.
        bool recordPutBack;
        bool audioAppended;
        Copy copy;
        // These two default to false, as most cases expect neither. They are compared in each case
        // that runs, so a refusal or a held copy that was not expected fails too.
        bool rootRefused = false;
        bool stillHeld = false;
        std::function<void(HeldMeeting&, const std::vector<MeetingWriteSpill::Restored>&)> check = {};
    };
    const QByteArray victimNote = "a photo";
    const std::vector<Case> cases{
        {"a good copy", [](HeldMeeting&) { return true; }, true, true, Copy::gone, false, false,
         [](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>& found) {
             ASSERT_EQ(found.size(), 1u);
             EXPECT_EQ(found[0].audioSecondsLost, 0.0);
             EXPECT_TRUE(found[0].problem.isEmpty());
             EXPECT_FALSE(QFileInfo::exists(QDir(m.folder).filePath(kMeetingInProgressFileName)));
         }},
        {"the root is a link",
         [](HeldMeeting& m) {
             // The real folder and its good copy are still there behind the link, so the link
             // alone is the reason for refusing the root.
             const QString real = m.dir.filePath("elsewhere");
             return QDir().rename(m.root, real) && QFile::link(real, m.root);
         },
         false, false, Copy::stays, true},
        {"the root is another user's", [](HeldMeeting& m) { return chownToOther(m.root); }, false, false, Copy::stays,
         true},
        {"others can write in the root",
         [](HeldMeeting& m) { return ::chmod(QFile::encodeName(m.root).constData(), 0777) == 0; }, false, false,
         Copy::stays, true},
        {"an entry is a link to a folder",
         [victimNote](HeldMeeting& m) {
             // The copy itself is moved and then linked to, so the target holds a genuine
             // held.json. The entry must be passed over for being a link, with nothing read,
             // renamed or deleted behind it.
             const QString photos = m.dir.filePath("photos");
             if (!QDir().rename(m.copy, photos))
                 return false;
             put(QDir(photos).filePath("holiday.jpg"), victimNote);
             return QFile::link(photos, m.copy);
         },
         false, false, Copy::stays, false, false,
         [victimNote](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>& found) {
             EXPECT_TRUE(found.empty());
             EXPECT_EQ(contents(m.dir.filePath("photos/holiday.jpg")), victimNote);
             EXPECT_TRUE(QFileInfo::exists(m.dir.filePath("photos/held.json")));
             EXPECT_TRUE(QFileInfo(m.copy).isSymLink());
         }},
        {"the entry is another user's", [](HeldMeeting& m) { return chownToOther(m.copy); }, false, false, Copy::stays},
        {"held.json is a FIFO",
         [](HeldMeeting& m) {
             // Without a ledger that can be read, neither the record nor the audio is used, though
             // both are still good.
             replaceWithFifo(m.inCopy("held.json"));
             return true;
         },
         false, false, Copy::keptAside},
        {"held.json is another user's", [](HeldMeeting& m) { return chownToOther(m.inCopy("held.json")); }, false,
         false, Copy::keptAside},
        {"held.json is damaged",
         [](HeldMeeting& m) {
             // Cut off in the middle of the object, so it does not parse.
             put(m.inCopy("held.json"), "{\"folder\": ");
             return true;
         },
         false, false, Copy::keptAside, false, false,
         [](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>&) {
             EXPECT_TRUE(QFileInfo(QDir(m.keptAside()).filePath("meta.json")).isFile()) << "the copy is never lost";
             EXPECT_TRUE(QFileInfo(QDir(m.keptAside()).filePath("audio.part")).isFile());
         }},
        {"held.json is huge",
         [](HeldMeeting& m) {
             // 2 GiB long. The size has to be looked at before the content, or the whole length
             // would be read into memory.
             makeSparse(m.inCopy("held.json"), qint64(2) << 30);
             return true;
         },
         false, false, Copy::keptAside},
        {"held.json names another folder",
         [](HeldMeeting& m) {
             // The other folder has a record of its own, so both an overwritten file and an added
             // one would show in the check.
             const QString other = m.dir.filePath("victim");
             EXPECT_TRUE(QDir().mkpath(other));
             put(QDir(other).filePath("meta.json"), "{\"kept\": true}");
             // Only the folder's name is changed; the copy and the rest of the ledger stay good,
             // so the name alone decides.
             m.editLedger([&](QJsonObject& ledger) { ledger.insert("folder", other); });
             return true;
         },
         false, false, Copy::keptAside, false, false,
         [](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>&) {
             EXPECT_EQ(QDir(m.dir.filePath("victim")).entryList(QDir::Files).size(), 1);
             EXPECT_EQ(contents(m.dir.filePath("victim/meta.json")), "{\"kept\": true}");
         }},
        {"the record's copy is a FIFO",
         [](HeldMeeting& m) {
             // The ledger is good here, so the audio is still appended while the record stays as
             // stored. The cases after this one that spoil the record's copy expect the same.
             replaceWithFifo(m.inCopy("meta.json"));
             return true;
         },
         false, true, Copy::keptAside},
        {"the record's copy is a link",
         [](HeldMeeting& m) {
             // The link leads to a well-formed record with the right datetime. Its content gives
             // no ground to turn it down, only that it is a link.
             QFile::remove(m.inCopy("meta.json"));
             RecordingMetadata secret = m.recordA();
             secret.privateNotes = QStringLiteral("not the meeting's");
             put(m.dir.filePath("secret.json"), secret.toJson());
             return QFile::link(m.dir.filePath("secret.json"), m.inCopy("meta.json"));
         },
         false, true, Copy::keptAside},
        {"the record's copy is huge",
         [](HeldMeeting& m) {
             makeSparse(m.inCopy("meta.json"), qint64(3) << 30);
             return true;
         },
         false, true, Copy::keptAside},
        {"the record's copy is {}",
         [](HeldMeeting& m) {
             // This parses as JSON, so a check of the syntax alone would let it replace the
             // meeting's record with nothing.
             put(m.inCopy("meta.json"), "{}");
             return true;
         },
         false, true, Copy::keptAside},
        {"the record's copy is another meeting's",
         [](HeldMeeting& m) {
             // A complete record whose datetime does not match the meeting's.
             RecordingMetadata other = m.recordA();
             other.datetime = QStringLiteral("2023-01-01T10:00:00");
             other.privateNotes = QStringLiteral("someone else's");
             put(m.inCopy("meta.json"), other.toJson());
             return true;
         },
         false, true, Copy::keptAside},
        {"the record was changed since in the notes the copy holds",
         [](HeldMeeting& m) {
             // The notes began as "A", the copy made them "A B" and the user has made them "A C".
             // Both sides changed the same member, so neither can be merged over the other.
             m.writer.update(m.folder, [](RecordingMetadata& r) { r.privateNotes = QStringLiteral("A C"); });
             return true;
         },
         false, true, Copy::keptAside, false, false,
         [](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>& found) {
             EXPECT_EQ(RecordingMetadataWriter::read(m.folder).privateNotes, "A C");
             ASSERT_EQ(found.size(), 1u);
             EXPECT_TRUE(found[0].recordKeptAside);
             EXPECT_EQ(RecordingMetadataWriter::read(m.keptAside()).privateNotes, "A B")
                 << "the held notes are kept, under their name";
             // The marker stays as long as the record has not gone back.
             EXPECT_TRUE(QFileInfo::exists(QDir(m.folder).filePath(kMeetingInProgressFileName)));
         }},
        {"the record was changed since in another member",
         [](HeldMeeting& m) {
             // Here the two sides changed different members: the title in the folder, the notes
             // and the result in the copy. The put-back merges them, and all three are expected
             // afterwards.
             m.writer.update(m.folder, [](RecordingMetadata& r) { r.title = QStringLiteral("Renamed"); });
             return true;
         },
         false, true, Copy::gone, false, false,
         [](HeldMeeting& m, const std::vector<MeetingWriteSpill::Restored>&) {
             const RecordingMetadata stored = RecordingMetadataWriter::read(m.folder);
             EXPECT_EQ(stored.title, "Renamed");
             EXPECT_EQ(stored.privateNotes, "A B");
             EXPECT_EQ(stored.result, "We open the budget.");
         }},
        {"the audio copy is random bytes",
         [](HeldMeeting& m) {
             QByteArray noise(64 * 1024, Qt::Uninitialized);
             // The seed is fixed, so each run gets the same noise. fillRange counts 32-bit words:
             // 65536 bytes are 16384 of them.
             QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
             put(m.inCopy("audio.part"), noise);
             return true;
         },
         true, false, Copy::keptAside},
        {"the audio copy is another stream's",
         [](HeldMeeting& m) {
             // The pages have the right lengths and positions and differ by their stream's serial
             // number, so a check of size or time alone would append them.
             put(m.inCopy("audio.part"), joined(oggPages(0xbad, 6), 3, 6));
             return true;
         },
         true, false, Copy::keptAside},
        {"the audio copy is a FIFO",
         [](HeldMeeting& m) {
             replaceWithFifo(m.inCopy("audio.part"));
             return true;
         },
         true, false, Copy::keptAside},
        {"the disk is still full",
         [](HeldMeeting& m) {
             // Refuses writes of meta.json only. The audio is appended in this same run, and the
             // copy stays for the record's sake.
             m.refusal = ENOSPC;
             return true;
         },
         false, true, Copy::stays, false, true,
         [](HeldMeeting&, const std::vector<MeetingWriteSpill::Restored>& found) {
             ASSERT_EQ(found.size(), 1u);
             EXPECT_TRUE(found[0].diskFull);
         }},
        {"the disk refuses for another reason",
         [](HeldMeeting& m) {
             // Held like the case before, but not reported as a full disk: the caller has to be
             // given the actual problem.
             m.refusal = EIO;
             return true;
         },
         false, true, Copy::stays, false, true,
         [](HeldMeeting&, const std::vector<MeetingWriteSpill::Restored>& found) {
             ASSERT_EQ(found.size(), 1u);
             EXPECT_FALSE(found[0].diskFull);
             EXPECT_FALSE(found[0].problem.isEmpty()) << "the real reason";
         }},
        {"the meeting was deleted", [](HeldMeeting& m) { return QDir(m.folder).removeRecursively(); }, false, false,
         Copy::gone, false, false,
         [](HeldMeeting&, const std::vector<MeetingWriteSpill::Restored>& found) { EXPECT_TRUE(found.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new meeting for each case, so nothing a case did to its folders reaches the next.
        HeldMeeting m;
        m.make();
        // Taken before the case is arranged, and again after it, because some cases change the
        // stored record themselves.
        const QByteArray recordBefore = m.meta();
        const QByteArray audioBefore = m.audio();
        // Nothing of the case is checked when it could not be set up, and the table goes on.
        if (!c.arrange(m)) {
            std::cout << "skipped (no second user here): " << c.name << std::endl;
            continue;
        }
        const QByteArray recordArranged = m.meta();
        const std::vector<MeetingWriteSpill::Restored> found = m.restore();

        if (QFileInfo::exists(m.folder)) {
            // A record not put back must equal what it was once the case was arranged. The
            // exception is a case that changed the record and has its own check: in the renamed
            // one the merge rewrites the record although recordPutBack is false.
            if (c.recordPutBack) {
                EXPECT_EQ(RecordingMetadataWriter::read(m.folder).privateNotes, "A B");
            } else if (!c.check || recordArranged == recordBefore) {
                EXPECT_EQ(m.meta(), recordArranged) << "the record is left as it is";
            }
            // Either all six seconds or exactly the three that were there: a partly appended file
            // fails in both cases.
            EXPECT_EQ(m.audio(), c.audioAppended ? joined(m.pages, 0, 6) : audioBefore);
        }
        switch (c.copy) {
        case Copy::gone:
            EXPECT_FALSE(QFileInfo::exists(m.copy));
            EXPECT_FALSE(QFileInfo::exists(m.keptAside()));
            break;
        case Copy::stays:
            // exists() follows a link while isSymLink() looks at the link itself, so an entry that
            // is a link counts as still there.
            EXPECT_TRUE(QFileInfo::exists(m.copy) || QFileInfo(m.copy).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(m.keptAside()));
            break;
        case Copy::keptAside:
            EXPECT_FALSE(QFileInfo::exists(m.copy));
            EXPECT_TRUE(QFileInfo(m.keptAside()).isDir());
            // Has to hold before found[0] is read. Being fatal, it ends the whole table and not
            // just this case.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].keptAside, m.keptAside());
            EXPECT_FALSE(found[0].problem.isEmpty());
            break;
        }
        // The size is tested first, since several cases report nothing and found[0] would not
        // exist.
        const bool refused = found.size() == 1 && found[0].rootRefused;
        EXPECT_EQ(refused, c.rootRefused);
        const bool held = found.size() == 1 && found[0].stillHeld;
        EXPECT_EQ(held, c.stillHeld);
        if (c.check)
            c.check(m, found);
        // What was kept aside, or refused, is never tried again.
        if (c.copy == Copy::keptAside || c.rootRefused) {
            // A refused root may be reported again on each run, so for it only the unchanged
            // record is checked. A copy kept aside must not be reported a second time.
            const QByteArray now = m.meta();
            const std::vector<MeetingWriteSpill::Restored> again = m.restore();
            EXPECT_EQ(m.meta(), now);
            EXPECT_TRUE(c.rootRefused || again.empty());
        }
    }
}

// Another user who may rename entries in the recordings folder swaps the
// meeting's folder for a link to elsewhere once the put-back has checked
// it: what is held goes into the meeting's own folder, wherever it went,
// and nothing is written where the link points.
TEST(MeetingWriteSpillTest, AMeetingFolderSwappedForALinkAfterItsCheckGetsNothingWrittenThroughTheLink)
{
    HeldMeeting m;
    m.make();
    const QString documents = m.dir.filePath("Documents");
    const QString moved = m.dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(documents));
    bool swapped = false;
    // Runs at the put-back's first write of the record. The folder was opened by then, and an open
    // directory stays the same one after a rename, while its old path now leads to `documents`.
    // `swapped` is true only when both steps worked.
    m.beforeWrite = [&] { swapped = QDir().rename(m.folder, moved) && QFile::link(documents, m.folder); };

    const std::vector<MeetingWriteSpill::Restored> found = m.restore();

    ASSERT_TRUE(swapped) << "the folder was swapped between the check and the write";
    // Hidden entries are listed too, so a temporary file left behind would also show.
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "nothing lands where the link points";
    EXPECT_EQ(RecordingMetadataWriter::read(moved).privateNotes, "A B") << "the held record is in its own folder";
    EXPECT_EQ(contents(QDir(moved).filePath("output.ogg")), joined(m.pages, 0, 6));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].stillHeld);
}

// A held record within what can be read goes back as it is, however much
// larger writing it out again would make it (here a copy written compact,
// whose stored, indented form is past the reader's limit); merged into a
// record changed since, past the limit, it is kept aside and told. Never
// tried again and again for ever.
TEST(MeetingWriteSpillTest, ALargeHeldRecordGoesBackAsItIsOrIsKeptAside)
{
    // The size is tuned between two limits: compact, the record can just be read, and written out
    // indented, it can not.
    RecordingMetadata held = HeldMeeting().recordA();
    held.privateNotes = QStringLiteral("A B");
    // 38 << 20 is 39,845,888 characters, one byte each in the file.
    held.result = QString(38 << 20, QLatin1Char('w'));
    RecordingSegment segment{QStringLiteral("w"), 0.5f, 1.0f, {}, {}, std::vector<RecordingWordTiming>(), {}};
    // 500 words in each of 500 segments make 250,000 small objects. Indentation puts white space
    // around each of their members, which is what makes the indented form so much larger than the
    // compact one.
    segment.words->assign(500, RecordingWordTiming{QStringLiteral("w"), 0.5f, 1.0f});
    held.segments.assign(500, segment);
    const QByteArray compact = QJsonDocument(held.toJsonObject()).toJson(QJsonDocument::Compact);
    // These assertions guard the setup: if the format or the limit changes, they fail here instead
    // of letting the loop below test something else.
    ASSERT_GE(compact.size(), qint64(45) << 20);
    ASSERT_LE(compact.size(), FileSizeLimit::recordingMetadata);
    ASSERT_GT(held.toJson().size(), FileSizeLimit::recordingMetadata) << "written out again it is past the limit";
    // Frees the large record before the loop, which holds several copies of its text.
    held = {};

    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "renamed since" : "unchanged since");
        HeldMeeting m;
        m.make();
        put(m.inCopy("meta.json"), compact);
        if (changedSince) {
            // The copy changes the transcript too, which the record still has as it was.
            const QJsonObject base = QJsonDocument::fromJson(m.meta()).object();
            m.editLedger([&](QJsonObject& ledger) {
                QJsonObject members = ledger.value(spill::kHeldMembersKey).toObject();
                // The ledger keeps a hash for each member the copy changed. This one is of the
                // transcript as the folder's record has it, so the put-back sees that member as
                // untouched since and may merge the held one.
                members.insert("segments", QString::fromLatin1(spill::memberHash(base, "segments")));
                ledger.insert(spill::kHeldMembersKey, members);
            });
            // The rename makes the stored record differ from the one the copy began with. It can
            // then no longer simply be replaced, and merging means writing it out again, past the
            // limit.
            m.writer.update(m.folder, [](RecordingMetadata& r) { r.title = QStringLiteral("Renamed"); });
        }
        const QByteArray before = m.meta();

        const std::vector<MeetingWriteSpill::Restored> found = m.restore();

        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].stillHeld) << found[0].problem.toStdString();
        if (changedSince) {
            // Compared inside EXPECT_TRUE, so a failure does not print tens of megabytes.
            EXPECT_TRUE(m.meta() == before) << "the record is left as it is";
            EXPECT_TRUE(found[0].recordKeptAside);
            EXPECT_TRUE(found[0].problem.contains("larger than can be read")) << found[0].problem.toStdString();
            EXPECT_TRUE(contents(QDir(m.keptAside()).filePath("meta.json")) == compact) << "the held record is kept";
        } else {
            // Byte for byte, which shows that the copy was not parsed and written out again: that
            // would have given the indented form.
            EXPECT_TRUE(m.meta() == compact) << "the copy is the meeting's record, byte for byte";
            EXPECT_FALSE(QFileInfo::exists(m.keptAside()));
        }
        EXPECT_FALSE(QFileInfo::exists(m.copy));
        EXPECT_TRUE(m.restore().empty()) << "nothing is left to try again";
    }
}

/// Runs a command; false, with what it said in `why`, when it failed.
bool runCommand(const QString& program, const QStringList& arguments, QString& why)
{
    QProcess process;
    // Error output is merged into what readAll returns, so `why` holds the tool's own message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The order matters: the exit status means something only once the process has finished, and
    // the exit code only after a normal exit. A program that cannot be started fails the first
    // test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // errorString is added for a program that never started and so printed nothing.
        why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
              QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString();
        return false;
    }
    return true;
}

/// Takes every block left on the filesystem of `folder`: reserved in bulk,
/// then written a block and a byte at a time until the disk refuses, with
/// what a flush gives back taken too.
void fillToFull(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath("filler"));
    // The file stays after the function returns: it is what keeps the disk full for the rest of
    // the test, through a remount too.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct statvfs space {};
    ASSERT_EQ(::fstatvfs(fd, &space), 0);
    off_t end = 0;
    // Tries to reserve all that is free, and halves the request when refused. With 10 MiB
    // reported, a refusal leads to 5 MiB; once that is taken 5 MiB is tried again, then 2.5 MiB,
    // and so on until a request would be under 4096 bytes.
    for (off_t chunk = off_t(space.f_bavail * space.f_frsize); chunk >= 4096;) {
        if (::fallocate(fd, 0, end, chunk) == 0)
            end += chunk;
        else
            chunk /= 2;
    }
    const QByteArray block(4096, 'x');
    // Each round writes from the end until the disk refuses, whole blocks first and then single
    // bytes for what is left of the last one. The flush may free some room again, which the next
    // round takes.
    for (int round = 0; round < 3; ++round) {
        ::lseek(fd, 0, SEEK_END);
        for (const qsizetype size : {qsizetype(4096), qsizetype(1)})
            while (::write(fd, block.constData(), std::size_t(size)) > 0) {
            }
        ::fsync(fd);
    }
    ::close(fd);
}

/// A filesystem made for the test: a loop image of a kind, or a tmpfs.
class FullDiskReserveTest : public ::testing::TestWithParam<const char*> {
protected:
    // Unmounts before m_dir is destroyed, as a directory with a filesystem mounted on it cannot be
    // removed.
    void TearDown() override
    {
        if (m_mounted) {
            EXPECT_EQ(QProcess::execute("umount", {m_mount}), 0);
        }
    }
    /// Mounts the filesystem; false (the reason in `why`) when it cannot be here.
    bool mount(QString& why)
    {
        const QString kind = QString::fromLatin1(GetParam());
        if (!QDir().mkpath(m_mount))
            return false;
        if (kind == QLatin1String("tmpfs"))
            return (m_mounted = runCommand("mount", {"-t", "tmpfs", "-o", "size=4m,mode=0700", "tmpfs", m_mount}, why));
        // XFS and btrfs refuse smaller filesystems; the image is sparse and
        // filled by reserving, so it costs no writes of its size.
        const QString size = kind == QLatin1String("ext4") ? QStringLiteral("32M") : QStringLiteral("320M");
        // The unit is cut off and the number shifted to bytes: "32M" becomes 33,554,432. The image
        // has to have its full length before mkfs sees it.
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(size.chopped(1).toLongLong() << 20))
            return false;
        image.close();
        // Forcing is -f for XFS and btrfs but -F for ext4, so both are tried and the first that
        // works ends it. When neither does, `why` holds the second one's message.
        if (!runCommand(QStringLiteral("mkfs.") + kind, {"-q", "-f", m_image}, why) &&
            !runCommand(QStringLiteral("mkfs.") + kind, {"-q", "-F", m_image}, why))
            return false;
        return (m_mounted = runCommand("mount", {"-o", "loop", m_image, m_mount}, why));
    }
    /// The image mounted again: what the next start finds on the disk.
    bool remount(QString& why)
    {
        // What was only in memory is dropped with the old mount. This is for the loop images
        // alone: a tmpfs has no image and would come back empty.
        if (!runCommand("umount", {m_mount}, why))
            return false;
        // Cleared between the two steps, so TearDown does not unmount a second time when mounting
        // again fails.
        m_mounted = false;
        return (m_mounted = runCommand("mount", {"-o", "loop", m_image, m_mount}, why));
    }

    test::TempDir m_dir;
    QString m_image = m_dir.filePath("disk.img");
    QString m_mount = m_dir.filePath("disk");
    bool m_mounted = false;
};

// The reserve names what a full disk held in memory only, so that the next
// start can say so: on a copy-on-write filesystem writing it over itself
// needs new blocks, which a full disk does not have.
TEST_P(FullDiskReserveTest, TheReserveNamesTheWritesHeldInMemoryOnAFullDisk)
{
    const QString kind = QString::fromLatin1(GetParam());
    // The directories are named because findExecutable then looks there and not in PATH, which
    // often leaves out the sbin ones. A tmpfs needs no mkfs.
    if (kind != QLatin1String("tmpfs") &&
        QStandardPaths::findExecutable(QStringLiteral("mkfs.") + kind, {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("mkfs." << kind.toStdString() << " is not installed (scripts/install-deps)");
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a " << kind.toStdString() << " filesystem needs root";
    }
    QString why;
    if (!mount(why)) {
        GTEST_SKIP() << "no " << kind.toStdString() << " filesystem can be mounted here: " << why.toStdString();
    }

    const QString folder = QDir(m_mount).filePath("1714554000");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Created while there is still room, because a reserve can be laid down only before the disk
    // is full. With no root given there is nowhere for a copy, so refused writes are held in
    // memory.
    MeetingWriteSpill spill({}, folder);
    // Assertions inside fillToFull end that function only; this wrapper makes them end the test.
    ASSERT_NO_FATAL_FAILURE(fillToFull(m_mount));
    {
        QFile more(QDir(m_mount).filePath("one-more"));
        // The flush is needed: QFile buffers, so write can report all 8192 bytes before the disk
        // has refused any. The disk counts as full when any of the three steps fails.
        ASSERT_FALSE(more.open(QIODevice::WriteOnly) && more.write(QByteArray(8192, 'x')) == 8192 && more.flush())
            << "the disk is full";
    }
    RecordingMetadata held;
    held.kind = RecordingKind::meeting;
    held.privateNotes = QStringLiteral("typed while the disk was full");
    spill.recordRefused(held.toJson(), false);
    const QByteArray audio(4096, 'a');
    // Position 0: none of the audio had reached the disk.
    spill.audioRefused(0, audio.constData(), std::size_t(audio.size()));

    // Mounting again leaves only what really reached the disk, as after a restart. A tmpfs lives
    // in memory and would lose the reserve with everything else, so it is read in place.
    if (kind != QLatin1String("tmpfs")) {
        ASSERT_TRUE(remount(why)) << why.toStdString();
    }
    const std::vector<MeetingWriteSpill::LostInMemory> lost = MeetingWriteSpill::lostInMemory({folder});
    ASSERT_EQ(lost.size(), 1u) << "the next start names what was held";
    EXPECT_EQ(lost[0].folderPath, folder);
    EXPECT_TRUE(lost[0].record);
    EXPECT_TRUE(lost[0].audio);
    // Clearing the reserve must work on the full disk as well, or each start would tell of the
    // same loss again.
    EXPECT_TRUE(MeetingWriteSpill::lostInMemory({folder}).empty())
        << "told once: the reserve is cleared, disk still full";
}

// The generator ends each test's name with its filesystem, such as btrfs, in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Filesystems, FullDiskReserveTest, ::testing::Values("ext4", "btrfs", "xfs", "tmpfs"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace velm

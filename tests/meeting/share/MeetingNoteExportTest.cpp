/*
 * Follows a note from its title and markdown to a file on disk: the document text, the file name,
 * the private folder it is written into and the removal of old folders. Tests that write through
 * the runtime folder first limit it to its owner, then ask for the export root, then write. The
 * sweep test uses a root of its own and passes in the time, so that ages are exact. The remaining
 * tests cover the colours of mentioned speakers and the line that counts people.
 */
#include "meeting/share/MeetingNoteExport.h"

#include "support/TempDir.h"
#include "util/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace velm;
using namespace velm::test;

TEST(MeetingNoteExportTest, DocumentsDropARepeatedTitleAndEscapeTheHeading)
{
    // The title becomes a level-two heading, and a first body line that repeats it exactly is
    // dropped, with or without hashes. In the first row "# Weekly sync" goes, each "\r\n" becomes
    // "\n", and the text ends in one line break. Markdown headings have at most six hashes, so a
    // line with seven is ordinary text and stays.
    const struct {
        const char* name;
        QString title;
        QString markdown;
        QString document;
    } cases[] = {
        {"heading repeats the title", "Weekly sync", "# Weekly sync\r\n\r\nAction items\n",
         "## Weekly sync\n\nAction items\n"},
        {"bare line repeats the title", "Weekly sync", "Weekly sync\nAction items", "## Weekly sync\n\nAction items\n"},
        {"case differs, line stays", "Weekly sync", "### weekly sync\nItems",
         "## Weekly sync\n\n### weekly sync\nItems\n"},
        {"markdown characters escaped", "Plan [v2] (draft) #3!", "Body",
         "## Plan \\[v2\\] \\(draft\\) \\#3\\!\n\nBody\n"},
        {"blank title", "  \n ", "Body\n", "Body\n"},
        {"two-line title", "Weekly\nsync", "Body", "## Weekly sync\n\nBody\n"},
        {"body of line breaks only", "Weekly sync", "\n\n\r\n", "## Weekly sync\n"},
        {"seven hashes are no heading", "Weekly sync", "####### Weekly sync",
         "## Weekly sync\n\n####### Weekly sync\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The outer parentheses are needed because the macro would otherwise split its arguments
        // at the commas inside the braces.
        EXPECT_EQ((MeetingNoteExport{row.title, row.markdown, {}}.markdownDocument()), row.document);
    }
}

TEST(MeetingNoteExportTest, HostileTitlesBecomeOneSafeFileName)
{
    // 80 characters are 240 bytes, so this title meets the limit on characters but not the one on
    // bytes.
    const QString threeBytes(80, QChar(0x4E2D)); // each three bytes in UTF-8
    // Separators and control characters each become a space, which is why "notes: final" ends up
    // with two. Invisible characters vanish without a space, so "a" and "b" around one give "ab".
    // Dots, spaces and dashes are then trimmed from the start: "../../etc/passwd" becomes "etc
    // passwd". A title with nothing left falls back to "Meeting notes".
    const struct {
        const char* name;
        QString title;
        QString fileName;
    } cases[] = {
        {"separators", "Q1/Q2 review\\notes: final", "Q1 Q2 review notes  final.md"},
        {"parent folder", "..", "Meeting notes.md"},
        {"path climbing out", "../../etc/passwd", "etc passwd.md"},
        {"only dots", ".....", "Meeting notes.md"},
        {"only slashes", "///", "Meeting notes.md"},
        {"empty", "", "Meeting notes.md"},
        {"dots at the ends", ". Retro .", "Retro.md"},
        {"control characters", QStringLiteral("a") + QChar(0) + "b\tc\x1b" + "d", "a b c d.md"},
        {"line breaks", "Stand-up\nnotes", "Stand-up notes.md"},
        {"100 characters keep 80", QString(100, u'x'), QString(80, u'x') + ".md"},
        {"300 characters", QString(300, u'y'), QString(80, u'y') + ".md"},
        {"three-byte characters cut to 60", threeBytes, QString(60, QChar(0x4E2D)) + ".md"},
        {"lone surrogate", QString(QChar(0xD800)) + "x", "x.md"},
        {"lone low surrogate at the end", QStringLiteral("x") + QChar(0xDC00), "x.md"},
        {"right-to-left override", QStringLiteral("note") + QChar(0x202E) + "gnp.exe", "notegnp.exe.md"},
        {"isolates and marks", QChar(0x2067) + QStringLiteral("a") + QChar(0x2069) + QChar(0x200F) + "b", "ab.md"},
        {"zero-width space and byte-order mark", QStringLiteral("a") + QChar(0x200B) + "b" + QChar(0xFEFF), "ab.md"},
        {"only invisible characters", QString(QChar(0x200B)) + QChar(0x202E), "Meeting notes.md"},
        {"a leading dash", "-rf x", "rf x.md"},
        {"only dashes", "---", "Meeting notes.md"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString name = MeetingNoteExport::fileName(row.title);
        EXPECT_EQ(name, row.fileName);
        EXPECT_FALSE(name.contains(u'/'));
        // The limit covers the name without its ending, so the three bytes of ".md" are added.
        EXPECT_LE(name.toUtf8().size(), MeetingNoteExport::kMaximumNameBytes + 3);
        EXPECT_NE(name, QStringLiteral(".md"));
    }
    // Emoji are never cut in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D"); // four bytes, two UTF-16 units
    // 50 emoji are 200 bytes, and 45 are 180, the same size at which the three-byte characters
    // stop. Those 45 take 90 UTF-16 units, so the limit of 80 characters cannot be counted in
    // units.
    const QString cut = MeetingNoteExport::fileName(emoji.repeated(50));
    EXPECT_EQ(cut, emoji.repeated(45) + ".md");
    // A joiner inside an emoji sequence stays; one at an edge goes.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    EXPECT_EQ(MeetingNoteExport::fileName(family), family + ".md");
    // Removing the last joiner leaves a space at the end, and that space must go as well.
    EXPECT_EQ(MeetingNoteExport::fileName(QChar(0x200D) + QStringLiteral("a ") + QChar(0x200D)), "a.md");
}

TEST(MeetingNoteExportTest, TheLinkToAWrittenNoteNamesTheFileOnDisk)
{
    TempDir runtime;
    // Sets the mode outright instead of relying on the one the temporary folder was created with.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const QString root = MeetingNoteExport::exportRoot(runtime.path());
    for (const QString& title :
         {QString(QChar(0xD800)) + "x", QStringLiteral("caf\u00e9 ") + QChar(0xDFFF), QStringLiteral("50% #1 ?a=b")}) {
        const QString path = MeetingNoteExport{title, "Body", {}}.writeTemporaryFile(root);
        // Goes from path to encoded link and back, as a program receiving the link would. A lone
        // surrogate has no valid UTF-8 form, so one left in the name would make the link point
        // elsewhere. An unescaped "#" or "?" would cut the path short.
        const QUrl link = QUrl::fromEncoded(QUrl::fromLocalFile(path).toEncoded());
        EXPECT_TRUE(QFileInfo::exists(link.toLocalFile())) << link.toEncoded().toStdString();
    }
}

TEST(MeetingNoteExportTest, ARefusedExportFolderSaysWhyAndIsMadeAgainOnceCleared)
{
    TempDir runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    runtime.write(QStringLiteral("meeting-notes"), "in the way");
    // Caught by hand rather than with EXPECT_THROW, because the reason inside the error is checked
    // too.
    try {
        MeetingNoteExport::exportRoot(runtime.path());
        ADD_FAILURE() << "a file where the folder goes was taken";
    } catch (const MeetingNoteFolderError& error) {
        EXPECT_TRUE(error.reason().contains(QStringLiteral("meeting-notes"))) << error.what();
        EXPECT_TRUE(error.reason().contains(QStringLiteral("not a folder"))) << error.what();
    }
    ASSERT_TRUE(QFile::remove(runtime.filePath(QStringLiteral("meeting-notes"))));
    const QString root = MeetingNoteExport::exportRoot(runtime.path());
    EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST(MeetingNoteExportTest, WritesEachNoteIntoAPrivateFolderOfItsOwn)
{
    TempDir runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const QString root = MeetingNoteExport::exportRoot(runtime.path());
    const MeetingNoteExport note{"Weekly sync", "# Weekly sync\nItems", {}};
    const QString first = note.writeTemporaryFile(root);
    const QString second = note.writeTemporaryFile(root);

    // Both notes have the same file name, so separate folders are what keeps the second from
    // overwriting the first.
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Weekly sync.md"));
    EXPECT_TRUE(QFileInfo(first).absolutePath().startsWith(root + "/Velmorandine-note-"));
    EXPECT_EQ(readFileContents(first), QByteArray("## Weekly sync\n\nItems\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(MeetingNoteExportTest, ARuntimeFolderThatIsALinkIsRefused)
{
    TempDir dir;
    // Both links lead to a real folder, so a check that followed them would see nothing wrong. The
    // first stands in for the runtime folder itself, the second for the notes folder inside it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("real")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("planted")));
    EXPECT_THROW(MeetingNoteExport::exportRoot(dir.filePath("planted")), std::exception);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("runtime")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("runtime/meeting-notes")));
    EXPECT_THROW(MeetingNoteExport::exportRoot(dir.filePath("runtime")), std::exception);
}

TEST(MeetingNoteExportTest, TheSweepRemovesExportFoldersOlderThanAnHour)
{
    TempDir root;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto folderAged = [&](const QString& name, qint64 ageSeconds) {
        const QString path = root.filePath(name);
        root.write(name + "/note.md", "x");
        // The folder's time is set after the note is written, because adding a file to a folder
        // renews its modification time and would make it look new.
        const timespec modified{now.addSecs(-ageSeconds).toSecsSinceEpoch(), 0};
        const timespec times[2] = {modified, modified};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        return path;
    };
    // Two hours is past the limit and half an hour is within it. The third folder is as old as the
    // first but lacks the prefix, so it must stay.
    const QString old = folderAged("Velmorandine-note-OLD", 7200);
    const QString recent = folderAged("Velmorandine-note-RECENT", 1800);
    const QString foreign = folderAged("someone-else", 7200);

    // Writing a note is what sets off the sweep. Passing the same time that the ages were counted
    // from keeps them exact.
    MeetingNoteExport{"Next", "Body", {}}.writeTemporaryFile(root.path(), now);

    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // The two are the recent folder and the one just written.
    EXPECT_EQ(QDir(root.path()).entryList({"Velmorandine-note-*"}, QDir::Dirs).size(), 2);
}

TEST(MeetingNoteExportTest, MentionsColourTheirSpeakersInTheDarkAppearance)
{
    // The second colour of each pair is the one expected, and it differs from the first, so mixing
    // them up fails. For Anna, 0.5 of full brightness rounds to 128, which is 80 in hexadecimal.
    const QMap<QString, SpeakerColorPair> colors{
        {"Ann", {QColor(0, 0, 255), QColor::fromRgbF(1, 0, 0)}},
        {"Anna", {QColor(0, 0, 0), QColor::fromRgbF(0.5, 0.5, 0.5)}},
        {"C++ (dev)", {QColor(0, 0, 0), QColor(0x12, 0xAB, 0xEF)}},
        {"", {QColor(0, 0, 0), QColor(1, 2, 3)}},
    };
    // Results are keyed by the speaker's name as stored, so "@ann" gives "Ann". "@Anna" must not
    // count as Ann, nor "@Annex", where the name runs on. An @ right after a letter, digit, slash,
    // underscore or another @ starts no mention. The plus signs and brackets in "C++ (dev)" have
    // to match literally.
    const struct {
        const char* text;
        QMap<QString, QString> expected;
    } cases[] = {
        {"Ask @Anna and @ann.", {{"Anna", "#808080"}, {"Ann", "#FF0000"}}},
        {"@ANN.", {{"Ann", "#FF0000"}}},
        {"mail@Ann x@Ann 1@Ann /@Ann @@Ann @Annex _@Ann", {}},
        {"thanks @C++ (dev)!", {{"C++ (dev)", "#12ABEF"}}},
        {"nobody here", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(mentionedSpeakerColors(QString::fromUtf8(row.text), colors), row.expected);
    }
    EXPECT_TRUE(mentionedSpeakerColors("@Ann", {}).isEmpty());
}

TEST(MeetingNoteExportTest, PeopleLineCountsAttendees)
{
    EXPECT_EQ(MeetingNoteExport::peopleSubtitle(3), QStringLiteral("3 people"));
}

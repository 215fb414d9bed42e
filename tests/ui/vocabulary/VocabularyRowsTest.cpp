/*
 * Checks the list logic behind the vocabulary page without opening the page. Words and
 * replacements go through SettingsTextItem::items() into sorted rows, and the static
 * VocabularyRows functions then filter, mark, reorder or flatten them. Expected values are mostly
 * row ids: "vocab-" plus the word for a word, the stored id for a replacement. Dropped files are
 * tried against real entries in a temporary folder, because their kind depends on what is on disk
 * as well as on the name. The last test drives a row through its accessibility interface, as a
 * screen reader would.
 */
#include "ui/vocabulary/VocabularyRows.h"
#include "ui/vocabulary/DroppedFile.h"
#include "ui/vocabulary/VocabularyRow.h"

#include "support/TempDir.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velm {
namespace {

const Replacement kAcmeInc{"R1", "acme inc", "ACME Inc."};

// The words go in as Zed, Acme, so the order checks below show that items() sorts and does not
// keep the order given.
QList<SettingsTextItem> sample()
{
    return SettingsTextItem::items({"Zed", "Acme"}, {kAcmeInc});
}

TEST(VocabularyRows, FilterKeepsMatchesOrEverything)
{
    const auto rows = sample();
    EXPECT_EQ(VocabularyRows::ids(VocabularyRows::filtered(rows, "ac")), (QStringList{"vocab-Acme", "R1"}));
    // No row holds a "q", so filtered() falls back to the full list; matching() gives an empty
    // list for the same query.
    EXPECT_EQ(VocabularyRows::filtered(rows, "q"), rows);
    EXPECT_EQ(VocabularyRows::filtered(rows, ""), rows);
    // "inc." with its dot occurs only in "ACME Inc.", so this match proves that the replacement
    // text is searched along with the original.
    EXPECT_EQ(VocabularyRows::ids(VocabularyRows::filtered(rows, "inc.")), QStringList{"R1"});
}

TEST(VocabularyRows, MatchingKeepsOnlyMatchesInOrder)
{
    // Sorted: Acme, acme inc, Zed.
    const auto rows = sample();
    const std::pair<const char*, QStringList> cases[] = {
        {"ac", {"vocab-Acme", "R1"}},
        {"e", {"vocab-Acme", "R1", "vocab-Zed"}},
        {"zed", {"vocab-Zed"}},
        {"inc.", {"R1"}},
        {"q", {}},
        {"", {}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(VocabularyRows::ids(VocabularyRows::matching(rows, QString::fromLatin1(query))), expected) << query;
}

TEST(VocabularyRows, MatchIsTheFirstCaseInsensitiveOccurrence)
{
    using Range = std::pair<qsizetype, qsizetype>;
    EXPECT_EQ(VocabularyRows::match("Acme", "ac"), Range(0, 2));
    EXPECT_EQ(VocabularyRows::match("ACME Inc.", "ac"), Range(0, 2));
    // The pair is start and length: in "bacac" the first "ac" starts at 1 and is 2 long, and the
    // later one at 3 is ignored.
    EXPECT_EQ(VocabularyRows::match("bacac", "AC"), Range(1, 2));
    EXPECT_FALSE(VocabularyRows::match("Zed", "ac"));
    // An empty query counts as no match, not as a match of length 0 at the start.
    EXPECT_FALSE(VocabularyRows::match("Zed", ""));
}

TEST(VocabularyRows, SessionOrderPutsNewRowsFirst)
{
    const auto rows = sample();
    QStringList order = VocabularyRows::ids(rows);
    EXPECT_EQ(VocabularyRows::ordered(rows, order), rows);

    // Two words arrive (an import): both on top, alphabetical among themselves.
    const auto more = SettingsTextItem::items({"Zed", "Acme", "yak", "beta"}, {kAcmeInc});
    // The old order plus the new items give the new order: beta and yak are unknown to it, so they
    // go in front, and the three known ids keep their places.
    order = VocabularyRows::updatedSessionOrder(order, more);
    EXPECT_EQ(order, (QStringList{"vocab-beta", "vocab-yak", "vocab-Acme", "R1", "vocab-Zed"}));
    EXPECT_EQ(VocabularyRows::ids(VocabularyRows::ordered(more, order)), order);

    // A removed row leaves the order; rows missing from it follow in store order.
    const auto fewer = SettingsTextItem::items({"Acme", "yak", "beta"}, {kAcmeInc});
    order = VocabularyRows::updatedSessionOrder(order, fewer);
    EXPECT_EQ(order, (QStringList{"vocab-beta", "vocab-yak", "vocab-Acme", "R1"}));
    // ordered() treats ids it was not given differently from updatedSessionOrder(): they go behind
    // the known ones, not on top.
    EXPECT_EQ(VocabularyRows::ids(VocabularyRows::ordered(fewer, {"R1"})),
              (QStringList{"R1", "vocab-Acme", "vocab-beta", "vocab-yak"}));
    EXPECT_EQ(VocabularyRows::ordered(fewer, {}), fewer);
}

TEST(VocabularyRows, LineBreaksShowAsReturnSymbols)
{
    // "\r\n" becomes one symbol, not two, and a space follows so the lines stay apart.
    EXPECT_EQ(VocabularyRows::singleLine("Best,\nMe\r\nx"), QString::fromUtf8("Best,\u21B5 Me\u21B5 x"));
    EXPECT_EQ(VocabularyRows::singleLine("plain"), "plain");
}

TEST(DroppedFiles, KindsAndNotices)
{
    test::TempDir dir;
    const QString csv = dir.write("list.CSV", "word\n");
    const QString text = dir.write("notes.txt", "x");
    const QString bare = dir.write("README", "x");
    const QString fifo = dir.filePath("pipe.csv");
    // Opening a FIFO without a writer can block, so inspect() has to tell it from a regular file
    // in spite of its .csv name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString broken = dir.filePath("gone.csv");
    // The link itself exists but its target does not, which must count as missing.
    ASSERT_EQ(::symlink("/nonexistent/target.csv", QFile::encodeName(broken).constData()), 0);

    struct Case {
        QUrl url;
        DroppedFile::Kind kind;
        std::optional<ImportNotice> notice;
    };
    const QList<Case> cases{
        {QUrl::fromLocalFile(csv), DroppedFile::Kind::csv, std::nullopt},
        {QUrl::fromLocalFile(dir.path()), DroppedFile::Kind::folder, ImportNotice::folderNotSupported()},
        {QUrl::fromLocalFile(text), DroppedFile::Kind::otherType, ImportNotice::wrongFileType("txt")},
        {QUrl::fromLocalFile(bare), DroppedFile::Kind::otherType, ImportNotice::wrongFileType("")},
        {QUrl::fromLocalFile(fifo), DroppedFile::Kind::missing, ImportNotice::fileNotFound()},
        {QUrl::fromLocalFile(broken), DroppedFile::Kind::missing, ImportNotice::fileNotFound()},
        {QUrl("https://example.com/list.csv"), DroppedFile::Kind::missing, ImportNotice::fileNotFound()},
        {QUrl::fromLocalFile(dir.filePath("missing.csv")), DroppedFile::Kind::missing, ImportNotice::fileNotFound()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const DroppedFile file = DroppedFile::inspect(c.url);
        EXPECT_EQ(file.kind, c.kind);
        // An accepted file has no notice, so rejection() is empty for the csv kind alone.
        EXPECT_EQ(file.rejection(), c.notice);
    }
    EXPECT_EQ(ImportNotice::wrongFileType("txt").message,
              "Only .csv files can be imported. Velmorandine can't read .txt files.");
    EXPECT_EQ(DroppedFile::extensionOf("/a/NOTES.TXT"), "txt");
    // A leading dot marks a hidden file and does not start an extension.
    EXPECT_EQ(DroppedFile::extensionOf("/a/.hidden"), "");
    EXPECT_TRUE(DroppedFile::hasCSVExtension(QUrl::fromLocalFile("/a/LIST.CSV")));
    EXPECT_FALSE(DroppedFile::hasCSVExtension(QUrl::fromLocalFile("/a/list.txt")));
}

TEST(VocabularyRowAccessibility, ARowIsAListItemNamedByItsEntryThatEditsWhenPressed)
{
    const struct Case {
        const char* name;
        SettingsTextItem item;
        QString spoken;
    } cases[] = {
        {"word", SettingsTextItem{QStringLiteral("Velmorandine")}, QStringLiteral("Velmorandine")},
        {"rule", SettingsTextItem{Replacement::make(QStringLiteral("btw"), QStringLiteral("by the way"))},
         QStringLiteral("btw becomes by the way")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VocabularyRow row(c.item);
        row.resize(400, VocabularyRow::kHeight);
        row.show();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::ListItem);
        EXPECT_EQ(node->text(QAccessible::Name), c.spoken);
        QSignalSpy edits(&row, &VocabularyRow::clicked);
        ASSERT_TRUE(node->actionInterface());
        // A press through the accessibility action must emit clicked exactly once, just as the
        // pointer would, since that signal is what starts an edit.
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(edits.size(), 1);
        // While it is being edited there is nothing to press.
        row.setEditing(true, c.spoken);
        EXPECT_FALSE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The editor that takes the keyboard says what it edits.
        auto* editor = row.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(editor);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->text(QAccessible::Name).isEmpty()) << "the word's editor has no name";
    }
}

} // namespace
} // namespace velm

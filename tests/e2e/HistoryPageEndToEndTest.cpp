// The History page in the real running application over 150 recording
// folders written before its start (the application indexes them itself):
// the home page's "See all" leads there, the list pages in as the user
// scrolls, a search narrows it, a click and a Shift-click select two
// recordings, Copy puts both on the clipboard, and Delete removes their
// folders and their database rows once the alert is confirmed. Escape pressed
// in the alert closes the alert and is not taken by the page.
#include "DictationEvidence.h"
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

constexpr int kSeededRecordings = 150;
/// Recordings whose text holds the searched word, among the newest ones.
const QList<int> kSearchedRecordings{3, 4, 5};
const QString kSearchedWord = QStringLiteral("zeppelin");

QString seededText(int index)
{
    const bool searched = kSearchedRecordings.contains(index);
    return QStringLiteral("Entry %1 about the garden%2")
        .arg(index)
        .arg(searched ? QStringLiteral(" and a zeppelin") : QString());
}

/// Recording `index` is `index` minutes older than the newest.
QString writeRecordingFolders(const QString& recordingsFolder)
{
    const QDateTime newest(QDate(2024, 5, 1), QTime(18, 0), QTimeZone::utc());
    for (int index = 0; index < kSeededRecordings; ++index) {
        const QDateTime when = newest.addSecs(-qint64(index) * 60);
        const QString folder = QDir(recordingsFolder).filePath(QString::number(when.toSecsSinceEpoch()));
        if (!QDir().mkpath(folder))
            return QStringLiteral("could not create ") + folder;
        const QJsonObject meta{
            {QStringLiteral("datetime"), when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("modelKey"), QStringLiteral("loopback")},
            {QStringLiteral("modelName"), QStringLiteral("Loopback")},
            {QStringLiteral("modeName"), QStringLiteral("Default")},
            {QStringLiteral("duration"), 2000},
            {QStringLiteral("processingTime"), 300},
            {QStringLiteral("rawResult"), seededText(index)},
            {QStringLiteral("result"), seededText(index)},
            {QStringLiteral("kind"), QStringLiteral("dictation")},
        };
        QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(meta).toJson()) <= 0)
            return QStringLiteral("could not write ") + file.fileName();
    }
    return {};
}

class HistoryPageEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recordingsFolder = QString();
        run.writeMode = [this](const DictationDesktop& desktop, quint16 port) {
            const QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            recordingsFolder = QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings"));
            return writeRecordingFolders(recordingsFolder);
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Opens the settings window as a link does and goes to History through
    /// the home page's "See all" (the sidebar has no History entry).
    void openHistory()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        const auto seeAll = named([](const QString& name) { return name == QStringLiteral("See all"); }, 20000);
        ASSERT_TRUE(seeAll) << "no \"See all\" on a shown home page\n" << run.diagnosis();
        ASSERT_TRUE(accessibility->doAction(*seeAll, QStringLiteral("Press")));
    }

    /// The first showing element whose name `matches`.
    std::optional<AtspiNode> named(const std::function<bool(const QString&)>& matches, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return matches(accessibility->name(node)) &&
                           accessibility->hasState(node, AtspiClient::State::showing);
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    /// The list's count footer ("100 Recordings") as read out.
    QString listCount()
    {
        const auto list = named([](const QString& name) { return name.endsWith(QStringLiteral(" Recordings")); }, 2000);
        return list ? accessibility->name(*list) : QString();
    }

    /// A click at the middle of the element, with Shift held when asked.
    bool click(const AtspiNode& node, bool withShift = false)
    {
        const QRect area = accessibility->screenExtents(node);
        if (area.isEmpty())
            return false;
        QStringList arguments{QStringLiteral("mousemove"), QString::number(area.center().x()),
                              QString::number(area.center().y())};
        if (withShift)
            arguments << QStringLiteral("keydown") << QStringLiteral("shift");
        arguments << QStringLiteral("click") << QStringLiteral("1");
        if (withShift)
            arguments << QStringLiteral("keyup") << QStringLiteral("shift");
        return run.desktop.run(QStringLiteral("xdotool"), arguments) == 0;
    }

    /// The alert among the application's windows: the one with a Cancel button.
    std::optional<AtspiNode> deleteAlert()
    {
        for (const AtspiNode& window : accessibility->children(*application)) {
            if (accessibility->findControl(window, QStringLiteral("Cancel"), 200))
                return window;
        }
        return std::nullopt;
    }

    bool folderExists(int index) const
    {
        const QDateTime when =
            QDateTime(QDate(2024, 5, 1), QTime(18, 0), QTimeZone::utc()).addSecs(-qint64(index) * 60);
        return QFileInfo::exists(QDir(recordingsFolder).filePath(QString::number(when.toSecsSinceEpoch())));
    }

    /// How many indexed recordings the application's database finds for `word`.
    qsizetype indexedWith(const QString& word)
    {
        const QString database = findDatabase(run.desktop.root());
        if (database.isEmpty()) {
            ADD_FAILURE() << "no database under the test desktop";
            return -1;
        }
        QString error;
        const QStringList ids = fullTextSearch(database, word, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ids.size();
    }

    DictationRun run;
    QString recordingsFolder;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(HistoryPageEndToEndTest, FindsCopiesAndDeletesSeededRecordings)
{
    ASSERT_TRUE(waitUntil([&] { return indexedWith(QStringLiteral("garden")) == kSeededRecordings; }, 30000))
        << "the seeded folders were not indexed\n"
        << run.diagnosis();
    openHistory();
    // The first page, then the rest once the user scrolls near its end.
    QString count;
    ASSERT_TRUE(waitUntil([&] { return (count = listCount()) == QStringLiteral("100 Recordings"); }, 30000))
        << "the first page is not listed; the list reads \"" << count.toStdString() << "\"\n"
        << run.diagnosis();
    const auto newest = named([](const QString& name) { return name.startsWith(QStringLiteral("Entry 0 ")); });
    ASSERT_TRUE(newest) << "no row for the newest recording";
    const QRect listArea = accessibility->screenExtents(*newest);
    ASSERT_EQ(
        run.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(listArea.center().x()),
                                                    QString::number(listArea.center().y())}),
        0);
    EXPECT_TRUE(waitUntil(
        [&] {
            run.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"),
                                                        QStringLiteral("10"), QStringLiteral("5")});
            return (count = listCount()) == QStringLiteral("150 Recordings");
        },
        60000))
        << "scrolling did not load the next page; the list reads \"" << count.toStdString() << "\"";

    // A search narrows the list to the three recordings with the word.
    const auto search = named([](const QString& name) { return name == QStringLiteral("Search history"); });
    ASSERT_TRUE(search) << "no search field";
    ASSERT_TRUE(click(*search));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focus = accessibility->focused(*application);
            return focus && accessibility->isFocusedTextField(*focus);
        },
        10000))
        << "the search field never took the focus";
    ASSERT_TRUE(run.keys->type(kSearchedWord));
    EXPECT_TRUE(waitUntil([&] { return (count = listCount()) == QStringLiteral("3 Recordings"); }, 10000))
        << "the search did not narrow the list; it reads \"" << count.toStdString() << "\"";

    // A click opens the first, a Shift-click on the next selects both.
    const auto first = named([](const QString& name) { return name.startsWith(QStringLiteral("Entry 3 ")); });
    ASSERT_TRUE(first);
    ASSERT_TRUE(click(*first));
    ASSERT_TRUE(waitUntil([&] { return accessibility->hasState(*first, AtspiClient::State::selected); }, 10000))
        << "the row did not open";
    const auto second = named([](const QString& name) { return name.startsWith(QStringLiteral("Entry 4 ")); });
    ASSERT_TRUE(second);
    ASSERT_TRUE(click(*second, true));
    ASSERT_TRUE(named([](const QString& name) { return name == QStringLiteral("2 selected"); }))
        << "the selection bar does not count two";

    // Copy puts both texts on the clipboard.
    const auto copy = accessibility->findControl(*application, QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(accessibility->doAction(*copy, QStringLiteral("Press")));
    QByteArray clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard.clear();
            run.desktop.run(QStringLiteral("xclip"),
                            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
                            &clipboard);
            return clipboard.contains(seededText(3).toUtf8()) && clipboard.contains(seededText(4).toUtf8());
        },
        10000))
        << "the clipboard holds \"" << clipboard.toStdString() << "\"";

    // Escape in the alert closes the alert: the page does not take it.
    const auto remove = accessibility->findControl(*application, QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    ASSERT_TRUE(accessibility->doAction(*remove, QStringLiteral("Press")));
    std::optional<AtspiNode> alert;
    ASSERT_TRUE(waitUntil([&] { return (alert = deleteAlert()).has_value(); }, 10000)) << "no delete alert";
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focus = accessibility->focused(*application);
            return focus && accessibility->isWithin(*focus, *alert);
        },
        10000))
        << "the alert never took the keyboard focus";
    ASSERT_TRUE(run.keys->press({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !deleteAlert(); }, 10000)) << "Escape did not reach the alert";
    EXPECT_TRUE(folderExists(3) && folderExists(4));
    EXPECT_TRUE(named([](const QString& name) { return name == QStringLiteral("2 selected"); }, 2000))
        << "the page took the alert's Escape and cleared the selection";

    // Delete through the alert removes both folders and their rows.
    ASSERT_TRUE(accessibility->doAction(*remove, QStringLiteral("Press")));
    ASSERT_TRUE(waitUntil([&] { return (alert = deleteAlert()).has_value(); }, 10000)) << "no delete alert";
    const auto confirm = accessibility->findControl(*alert, QStringLiteral("Delete"), 200);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(accessibility->doAction(*confirm, QStringLiteral("Press")));
    EXPECT_TRUE(waitUntil([&] { return !folderExists(3) && !folderExists(4); }, 10000))
        << "the folders of the deleted recordings stayed\n"
        << run.diagnosis();
    EXPECT_TRUE(folderExists(5));
    // The rows go after the folders, on the history's own worker.
    EXPECT_TRUE(waitUntil([&] { return indexedWith(kSearchedWord) == 1; }, 10000))
        << "the deleted recordings are still in the database";
    EXPECT_EQ(indexedWith(QStringLiteral("garden")), kSeededRecordings - 2);
    EXPECT_TRUE(waitUntil([&] { return (count = listCount()) == QStringLiteral("1 Recordings"); }, 10000))
        << "the list reads \"" << count.toStdString() << "\"";
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

/*
 * Runs report uploads against an HTTP server on the loopback interface and checks the request, the
 * archive inside it and what stays on disk. The fixture lays out a small recording folder and a
 * private working directory; the manager zips the first within the second and posts the result to
 * the server. Uploads are coroutines, so each test starts one, waits until it is ready and only
 * then looks at the outcome. On success and on failure alike, the working directory has to be
 * empty afterwards.
 */
#include "history/ReportUploadManager.h"

#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <map>

namespace velm {
namespace {

/// Entry name to contents of a zip archive held in memory.
std::map<QString, QByteArray> unzip(const QByteArray& bytes)
{
    // The map keeps one entry per name, so a name occurring twice in the archive would show its
    // last contents.
    std::map<QString, QByteArray> entries;
    archive* zip = archive_read_new();
    // Only the zip reader is enabled; a body in another format yields no entries, and the caller's
    // check of the count fails.
    archive_read_support_format_zip(zip);
    if (archive_read_open_memory(zip, bytes.constData(), std::size_t(bytes.size())) != ARCHIVE_OK) {
        archive_read_free(zip);
        return entries;
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(zip, &entry) == ARCHIVE_OK) {
        QByteArray data;
        char buffer[4096];
        la_ssize_t read = 0;
        // archive_read_data returns 0 at the end of an entry and a negative value on an error;
        // both end the loop.
        while ((read = archive_read_data(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, read);
        entries[QString::fromUtf8(archive_entry_pathname(entry))] = data;
    }
    archive_read_free(zip);
    return entries;
}

class ReportUploadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen before its address is asked for, since the manager is built
        // with that address. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(m_server.listen());
        m_manager = std::make_unique<ReportUploadManager>(
            m_network, m_server.url("/api"),
            [] {
                return ReportUploadManager::HeaderList{{"X-Platform", "linux"}};
            },
            m_dir.filePath("private"));
        m_dir.write("recording/meta.json", R"({"rawResult": "hello"})");
        m_dir.write("recording/output.wav", QByteArray(2048, 'a'));
        m_dir.write("recording/sub/waveform.json", "[1,2]");
    }
    // A directory that does not exist lists as empty too, so this holds whether the manager
    // removed its files or did not create any.
    QStringList leftovers() const
    {
        return QDir(m_dir.filePath("private/velmorandine-reports")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order, so the manager goes first, while the network object
    // it was given, the server and the directory still exist.
    test::TempDir m_dir;
    test::LoopbackHttpServer m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<ReportUploadManager> m_manager;
};

TEST_F(ReportUploadManagerTest, ArchiveHoldsTheFolderAndGoesAwayWhenTheUploadFails)
{
    m_server.setHandler([](const test::LoopbackHttpServer::Request&) {
        return test::LoopbackHttpServer::Response{500, "nope"};
    });
    std::optional<ReportUploadError> failure;
    // The coroutine reaches its captures through the lambda object, so run has to stay alive until
    // the task is done; calling a temporary lambda would leave them dangling. The error is caught
    // inside, which lets the test inspect it after the wait.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await m_manager->uploadReport(m_dir.filePath("recording"), "It cut off");
        } catch (const ReportUploadError& error) {
            failure = error;
        }
    };
    auto task = run();
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }, 20000));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ReportUploadError::Kind::uploadFailed);
    EXPECT_EQ(failure->localizedMessage(), "Upload failed with status code: 500");
    EXPECT_TRUE(leftovers().isEmpty());

    // One request only: a reply of 500 is not tried again.
    ASSERT_EQ(m_server.requestCount(), 1);
    const auto request = m_server.requests().first();
    EXPECT_EQ(request.path, "/api/upload-report");
    EXPECT_EQ(request.headers.value("content-type"), "application/zip");
    EXPECT_EQ(request.headers.value("x-platform"), "linux");
    const auto entries = unzip(request.body);
    // Three files from the folder plus the metadata.json the manager adds. Names are relative to
    // the recording folder, so there is no "recording/" in front, and the subfolder stays part of
    // the name.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at("meta.json"), R"({"rawResult": "hello"})");
    EXPECT_EQ(entries.at("output.wav").size(), 2048);
    EXPECT_EQ(entries.at("sub/waveform.json"), "[1,2]");
    const auto metadata = QJsonDocument::fromJson(entries.at("metadata.json")).object();
    EXPECT_EQ(metadata.value("message").toString(), "It cut off");
    // A trailing Z marks the time as UTC.
    EXPECT_TRUE(metadata.value("timestamp").toString().endsWith('Z'));
    // fromString gives a null id for text it cannot parse, so this covers a missing id and a
    // malformed one.
    EXPECT_FALSE(QUuid::fromString(metadata.value("reportId").toString()).isNull());
}

TEST_F(ReportUploadManagerTest, SuccessfulUploadReturnsTheReplyAndCleansUp)
{
    m_server.setHandler([](const test::LoopbackHttpServer::Request&) {
        return test::LoopbackHttpServer::json(R"({"success": true, "filename": "r.zip", "url": null})");
    });
    std::optional<UploadResponse> response;
    auto run = [&]() -> QCoro::Task<void> {
        // An empty message is accepted; the user need not write one.
        response = co_await m_manager->uploadReport(m_dir.filePath("recording"), "");
    };
    auto task = run();
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }, 20000));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->filename, "r.zip");
    // A JSON null becomes an unset optional rather than an empty text.
    EXPECT_FALSE(response->url);
    EXPECT_TRUE(leftovers().isEmpty());
    // The working folders live in a folder only the user can enter.
    EXPECT_EQ(QFileInfo(m_dir.filePath("private/velmorandine-reports")).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(ReportUploadManagerTest, MissingFolderFailsWithoutLeftovers)
{
    // The archive step is called directly, so the error arrives as a plain exception with no event
    // loop or server involved.
    EXPECT_THROW(m_manager->createZipWithMetadata(m_dir.filePath("nope"), "x"), ReportUploadError);
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace velm

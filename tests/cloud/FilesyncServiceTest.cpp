/*
 * Tests FilesyncService one call at a time: sealing and opening envelopes, turning server statuses
 * into error cases, the exact bytes of requests, and the mapping between sync paths and local
 * files. Replies come from the fixture's loopback server, while the account key is read from a
 * real Vault over an in-memory store. A test therefore has to store a key before it seals or opens
 * a file.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "cloud/FilesyncService.h"
#include "cloud/Vault.h"
#include "util/RequestSigner.h"

using namespace velm;
using namespace velm::test;
using SyncCase = FilesyncError::Case;

namespace {

class FilesyncServiceTest : public ApiFixture {
protected:
    void storeKey(const QString& key) { ASSERT_TRUE(waitForValue(vault.setString(key, VaultItemKind::accountKey))); }

    // Returns nullopt both for success and for an error of another type, so a test that expects
    // success must check the value instead. lastStatus changes only when a FilesyncError was
    // caught.
    template <typename T> std::optional<SyncCase> syncErrorOf(QCoro::Task<T> task)
    {
        auto outcome = waitForOutcome(std::move(task));
        auto* error = std::get_if<std::exception_ptr>(&outcome);
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(*error);
        } catch (const FilesyncError& failure) {
            lastStatus = failure.status();
            return failure.errorCase();
        } catch (...) {
        }
        return std::nullopt;
    }

    Vault vault{secureStore, defaults};
    FilesyncService service{api, http, vault};
    int lastStatus = 0;
};

// Base64 is applied twice: to the data, and again after 28 bytes are added. For n = 0 that is 4 *
// (30 / 3) = 40; for n = 1 the inner text has 4 characters, so 4 * (34 / 3) = 44 with integer
// division.
qsizetype envelopeLength(qsizetype n)
{
    return 4 * ((4 * ((n + 2) / 3) + 28 + 2) / 3);
}

} // namespace

TEST_F(FilesyncServiceTest, EnvelopeRoundTripsAndHasTheExpectedLength)
{
    storeKey(QStringLiteral("account-key-123\n"));
    const QByteArray megabyte(1024 * 1024, '\x5a');
    // Covers the empty file, a single byte, text that ends in a newline, and a size at which a
    // wrong length or a cut would show.
    for (const QByteArray& data : {QByteArray(), QByteArray("x"), QByteArray("{\"a\":1}\n"), megabyte}) {
        const QByteArray envelope = waitForValue(service.encryptFileData(data));
        EXPECT_EQ(envelope.size(), envelopeLength(data.size()));
        EXPECT_EQ(waitForValue(service.decryptFileData(envelope)), data);
        // contains() is true for an empty array, so the empty file has to be excluded.
        EXPECT_FALSE(envelope.contains(data.toBase64()) && !data.isEmpty());
    }
    EXPECT_EQ(waitForValue(service.encryptFileData({})).size(), 40);
    // Equal contents must not give equal envelopes, or the server could tell that two files are
    // the same.
    EXPECT_NE(waitForValue(service.encryptFileData("same")), waitForValue(service.encryptFileData("same")));
}

TEST_F(FilesyncServiceTest, TamperedOrForeignEnvelopesAndAMissingKeyAreRefused)
{
    storeKey(QStringLiteral("account-key-123"));
    const QByteArray envelope = waitForValue(service.encryptFileData("settings"));
    // The envelope is decoded first, so the changed bit leaves valid Base64 behind and the refusal
    // must come from decryption, not from the outer decoding.
    QByteArray combined = QByteArray::fromBase64(envelope);
    combined[20] = char(combined[20] ^ 0x01);
    LogCapture logs;
    EXPECT_EQ(syncErrorOf(service.decryptFileData(combined.toBase64())), SyncCase::decryptionFailed);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Decryption failed: ")).size(), 1);
    EXPECT_EQ(syncErrorOf(service.decryptFileData("<html>not an envelope</html>")), SyncCase::decryptionFailed);
    EXPECT_FALSE(FilesyncService::openEnvelope(envelope, QStringLiteral("another-key")));

    // No account key: nothing is sealed under a key derived from empty text.
    EXPECT_FALSE(FilesyncService::sealEnvelope("data", QString()));
    // With the key gone, both directions report noAccountKey, even for an envelope that opened
    // under it before. That keeps a missing key apart from damaged data.
    ASSERT_TRUE(waitForValue(vault.removeItem(VaultItemKind::accountKey)));
    EXPECT_EQ(syncErrorOf(service.encryptFileData("data")), SyncCase::noAccountKey);
    EXPECT_EQ(syncErrorOf(service.decryptFileData(envelope)), SyncCase::noAccountKey);
}

TEST_F(FilesyncServiceTest, ChangeQueryStatusesAndReplies)
{
    // The success flag is false, yet the call succeeds: the 200 status and a readable reply
    // decide. Routes include the query, so each counter below gets its own answer.
    server.route("/file/check-updates?since=0",
                 LoopbackHttpServer::json(R"({"success":false,"files":[],"next_counter":5})"));
    const auto result = waitForValue(service.checkUpdates(0));
    EXPECT_TRUE(result.files.isEmpty());
    EXPECT_EQ(result.nextCounter, 5);

    LogCapture logs;
    server.route("/file/check-updates?since=1", LoopbackHttpServer::json("denied", 401));
    EXPECT_EQ(syncErrorOf(service.checkUpdates(1)), SyncCase::unauthorized);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Unsuccessful response code: 401 denied")).size(), 1);
    server.route("/file/check-updates?since=2", LoopbackHttpServer::json("{}", 500));
    EXPECT_EQ(syncErrorOf(service.checkUpdates(2)), SyncCase::badServerResponse);
    // next_counter is missing, so the reply cannot be parsed. That error comes from the API layer,
    // which is why apiErrorOf is used here and not syncErrorOf.
    server.route("/file/check-updates?since=3", LoopbackHttpServer::json(R"({"success":true,"files":[]})"));
    EXPECT_EQ(apiErrorOf(service.checkUpdates(3)), APIManagerError::Case::invalidResponseJSON);
}

TEST_F(FilesyncServiceTest, UploadDeleteAndDownloadStatuses)
{
    storeKey(QStringLiteral("k"));
    struct Row {
        QByteArray path;
        int status;
        std::optional<SyncCase> expected;
        int expectedStatus;
    };
    // A conflict has its own case and carries no status, while failed uploads and deletions pass
    // theirs on. For a download even 201 and 204 are errors, since neither is the plain 200 that
    // brings the file.
    const Row rows[] = {{"/file/upload", 409, SyncCase::conflict, 0},
                        {"/file/upload", 413, SyncCase::uploadFailed, 413},
                        {"/file/delete", 500, SyncCase::deleteFailed, 500},
                        {"/file/download", 204, SyncCase::badServerResponse, 0},
                        {"/file/download", 201, SyncCase::badServerResponse, 0}};
    for (const Row& row : rows) {
        // The body is a valid success reply in each row, so the status alone causes the error.
        server.route(row.path, LoopbackHttpServer::json(R"({"success":true,"next_counter":9})", row.status));
        std::optional<SyncCase> error;
        if (row.path == "/file/upload")
            error = syncErrorOf(service.upload(QStringLiteral("modes/a.json"), "env", 3));
        else if (row.path == "/file/delete")
            error = syncErrorOf(service.deleteFile(QStringLiteral("modes/a.json")));
        else
            error = syncErrorOf(service.download(QStringLiteral("modes/a.json")));
        EXPECT_EQ(error, row.expected) << row.path.constData() << " " << row.status;
        EXPECT_EQ(lastStatus, row.expectedStatus);
    }
    server.route("/file/upload", LoopbackHttpServer::json(R"({"success":true,"next_counter":9})", 201));
    EXPECT_EQ(waitForValue(service.upload(QStringLiteral("modes/a.json"), "env", 3)), 9);
    // A file the server no longer has counts as deleted. There is no new counter to report, so the
    // result is 0.
    server.route("/file/delete", LoopbackHttpServer::json("{}", 404));
    EXPECT_EQ(waitForValue(service.deleteFile(QStringLiteral("modes/a.json"))), 0);

    const auto deleteRequest = server.requests().last();
    EXPECT_EQ(deleteRequest.method, "DELETE");
    EXPECT_EQ(deleteRequest.body, R"({"filename":"modes\/a.json"})");
    // The signature covers the exact bytes sent, including the escaped slash. Serializing the JSON
    // a second time in another form would break it.
    EXPECT_EQ(deleteRequest.headers.value("x-signature"), hmacSignature(deleteRequest.body).toUtf8());
    EXPECT_EQ(deleteRequest.headers.value("authorization"), "Bearer k");
}

TEST_F(FilesyncServiceTest, UploadBodyIsTheMultipartFormAndQuotesCannotBreakIt)
{
    // Compared byte for byte, because CRLF line ends, the blank line before each value and the
    // closing dashes are all part of the multipart format.
    EXPECT_EQ(
        FilesyncService::uploadBody(QStringLiteral("Boundary-X"), QStringLiteral("settings/settings.json"), "ENV", 12),
        QByteArray("--Boundary-X\r\nContent-Disposition: form-data; name=\"base_counter\"\r\n\r\n12\r\n"
                   "--Boundary-X\r\nContent-Disposition: form-data; name=\"file\"; "
                   "filename=\"settings/settings.json\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                   "ENV\r\n--Boundary-X--\r\n"));
    // A raw quote would end the filename early, and a raw line break would let the rest pass as a
    // header of its own. Both are percent-encoded, so the name stays on one line inside its
    // quotes.
    const QByteArray tricky =
        FilesyncService::uploadBody(QStringLiteral("B"), QStringLiteral("modes/a\"\r\nX: y.json"), "E", 0);
    EXPECT_TRUE(tricky.contains("filename=\"modes/a%22%0D%0AX: y.json\""));
}

TEST(FilesyncPathTest, SyncPathsStayInsideTheApplicationFolder)
{
    const QString folder = QStringLiteral("/data/velmorandine");
    EXPECT_EQ(FilesyncService::syncPath(folder, folder + QStringLiteral("/settings/settings.json")),
              QStringLiteral("settings/settings.json"));
    // A neighbouring folder under the same parent has no sync path.
    EXPECT_FALSE(FilesyncService::syncPath(folder, QStringLiteral("/data/other/x.json")));
    EXPECT_EQ(FilesyncService::localPath(folder, QStringLiteral("modes/a.json")),
              folder + QStringLiteral("/modes/a.json"));
    // These cover climbing out at the start or further in, an absolute path, an empty path, an
    // empty segment and backslashes. "modes/../../x.json" would end up as /data/x.json, although
    // it begins inside the folder.
    for (const char* bad : {"../outside.json", "/etc/passwd", "modes/../../x.json", "", "modes//a.json", "a\\..\\b"})
        EXPECT_FALSE(FilesyncService::localPath(folder, QString::fromLatin1(bad))) << bad;
}

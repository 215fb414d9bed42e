/*
 * Checks the text forms an agent request can take: the JSON payload, the same payload as a link,
 * the stored session list, and the permission and question data read from JSON. Two fixture files
 * tie the writing library to the reading one, since both are held against the same bytes. The
 * other tests feed literal text to a reader and show which faults refuse the whole input, which
 * drop one record and which merely leave a field unset.
 */
#include "AgentTestSupport.h"

#include "agent/AgentInboxPayload.h"
#include "agent/AgentSessionsFile.h"
#include "brontel/AgentInboxPayload.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velm {
namespace {

// A missing fixture gives empty bytes, so it shows up as a failed comparison or a refused payload,
// not as a file error.
QByteArray fixture(const char* name)
{
    return test::readAll(QStringLiteral(AGENT_FIXTURES "/") + QLatin1String(name));
}

TEST(AgentInboxPayload, BrontelsWriterAndThisReaderAgree)
{
    brontel::AgentInboxPayload written;
    written.kind = brontel::AgentInboxPayload::Kind::Update;
    written.agent = "claude-code";
    written.branch = "feature/voice";
    written.cwd = "/srv/projects/demo";
    written.hookPid = 4242;
    written.message = "Run the tests";
    written.messageFile = "/run/user/1000/velmorandine-agent/c0ffee-1-r1-message.txt";
    written.project = "demo";
    written.requestId = "c0ffee-1-r1";
    written.responseFile = "/run/user/1000/velmorandine-agent/c0ffee-1-r1-response.txt";
    written.sessionId = "c0ffee-1";
    written.status = "permission";
    // The two bytes are é in UTF-8, and the quotes need escaping in JSON. The space after \xA9
    // ends the hex escape.
    written.summary = "Run command? \xC3\xA9 \"q\"";
    written.title = "Tests";
    // The comparison is by bytes, so key order, spacing and escaping all count, even where the
    // JSON would mean the same.
    EXPECT_EQ(QByteArray::fromStdString(written.toJson()), fixture("payload-update.json"));

    brontel::AgentInboxPayload dismiss;
    dismiss.kind = brontel::AgentInboxPayload::Kind::Dismiss;
    dismiss.sessionId = "grok-s1";
    EXPECT_EQ(QByteArray::fromStdString(dismiss.toJson()), fixture("payload-dismiss.json"));

    const auto update = AgentInboxPayload::fromJson(fixture("payload-update.json"));
    ASSERT_TRUE(update);
    EXPECT_EQ(update->kind, AgentInboxPayload::Kind::update);
    EXPECT_EQ(update->summary, QString::fromUtf8("Run command? \xC3\xA9 \"q\""));
    EXPECT_EQ(update->hookPid, 4242);
    EXPECT_EQ(update->requestId, "c0ffee-1-r1");
    EXPECT_EQ(update->responseFile, "/run/user/1000/velmorandine-agent/c0ffee-1-r1-response.txt");
    const auto withdrawn = AgentInboxPayload::fromJson(fixture("payload-dismiss.json"));
    ASSERT_TRUE(withdrawn);
    EXPECT_EQ(withdrawn->kind, AgentInboxPayload::Kind::dismiss);
    EXPECT_EQ(withdrawn->sessionId, "grok-s1");
}

TEST(AgentInboxPayload, BadPayloadsAreRefused)
{
    // In turn: no kind, a kind in the wrong case, a number for the agent, a pid as text, a pid
    // with a fraction, a pid of 2^32 that does not fit 32 bits, an array at the top, and JSON that
    // breaks off.
    for (const char* json : {R"({"sessionId":"s"})", R"({"kind":"Update"})", R"({"kind":"update","agent":5})",
                             R"({"kind":"update","hookPid":"12"})", R"({"kind":"update","hookPid":1.5})",
                             R"({"kind":"update","hookPid":4294967296})", R"([{"kind":"update"}])", "{\"kind\":"}) {
        QString error;
        EXPECT_FALSE(AgentInboxPayload::fromJson(json, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    // An explicit null reads as an absent field, whereas a value of the wrong type refuses the
    // payload.
    const auto nulls = AgentInboxPayload::fromJson(R"({"kind":"update","title":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->title);
}

TEST(AgentInboxPayload, LinksAreDecodedOnceMoreStrictly)
{
    // Query decoding turns %25 into "%", and the reader then decodes once more: s%25201 becomes
    // s%201 and then "s 1", and r%2541 becomes r%41 and then "rA".
    const QUrl link(QStringLiteral(
        "velmorandine://"
        "agent-update?sessionId=s%25201&requestId=r%2541&summary=100%25%20sure&pid=77&title=%25E2%2582"));
    const auto payload = AgentInboxPayload::fromLink(link, AgentInboxPayload::Kind::update);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->sessionId, "s 1");
    EXPECT_EQ(payload->requestId, "rA");
    EXPECT_EQ(payload->summary, "100% sure"); // "%" followed by " s" is not an escape: kept
    EXPECT_EQ(payload->title, "%E2%82");      // a cut UTF-8 sequence is not valid: kept
    EXPECT_EQ(payload->hookPid, 77);
    // A link without any field is refused, even though the caller supplies the kind.
    EXPECT_FALSE(AgentInboxPayload::fromLink(QUrl("velmorandine://agent-update"), AgentInboxPayload::Kind::update));
    const auto dismiss =
        AgentInboxPayload::fromLink(QUrl("velmorandine://agent-dismiss?sessionId=g"), AgentInboxPayload::Kind::dismiss);
    ASSERT_TRUE(dismiss);
    EXPECT_EQ(dismiss->kind, AgentInboxPayload::Kind::dismiss);
}

TEST(AgentSessionsFile, AMalformedRecordIsSkippedAndTheRestKept)
{
    test::TempDir folder;
    test::LogCapture logs;
    const QString path = folder.filePath("agent/sessions.json");
    // The first record lacks a requestId, the second a summary, and the third has a null
    // responseFile. Of these gaps, just the missing summary costs the record its place.
    folder.write("agent/sessions.json", R"([
        {"agent":"codex","sessionId":"s1","lastMessage":"m","summary":"x","timestamp":0,"status":"completed"},
        {"agent":"codex","sessionId":"s2","requestId":"r2","lastMessage":"m","timestamp":1,"status":"question"},
        {"agent":"grok","sessionId":"s3","requestId":"r3","lastMessage":"m","summary":"y","timestamp":2.5,
         "status":"permission","responseFile":null,"title":"T"}
    ])");
    AgentSessionsFile file(path);
    const QList<AgentSession> sessions = file.load();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].requestId, "s1"); // no requestId: the session id is the key
    // Stored timestamps count from the start of 2001 in UTC, not from 1970, so 0 is midnight on 1
    // January 2001.
    EXPECT_EQ(sessions[0].timestamp, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(sessions[1].requestId, "r3");
    EXPECT_FALSE(sessions[1].responseFile);
    EXPECT_EQ(logs->count("Skipping malformed agent session record at index 1"), 1);

    // Writing keeps both readable records; the file is replaced whole, and
    // only its owner may read what the agents sent.
    file.replaceAll(sessions);
    // The write may still be under way when replaceAll returns, so the file is examined after this
    // wait.
    file.writer().waitForWrites();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask strips the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QJsonArray written = QJsonDocument::fromJson(test::readAll(path)).array();
    ASSERT_EQ(written.size(), 2);
    // An unset field is left out of the file, not written as null.
    EXPECT_FALSE(written[1].toObject().contains("responseFile"));
    EXPECT_EQ(written[0].toObject().value("requestId").toString(), "s1");
    // No leftover temporary file may remain, in the root or beside the list. Hidden names are
    // included because a leftover could start with a dot.
    EXPECT_EQ(folder.dir().entryList({"*"}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(QDir(folder.filePath("agent")).entryList(QDir::Files | QDir::Hidden), QStringList{"sessions.json"});
    EXPECT_EQ(file.load(), sessions);
}

TEST(PermissionData, SuggestionsAreReadInEveryShapeAgentsSend)
{
    // Text that does not parse becomes an empty object here, so a typo in a literal looks like
    // missing fields.
    auto read = [](const char* json) { return PermissionData::fromJson(QJsonDocument::fromJson(json).object()); };
    const auto texts = read(R"({"toolName":"Bash","summary":"s","details":"d","suggestions":["Yes","No"]})");
    ASSERT_TRUE(texts && texts->suggestions);
    EXPECT_EQ(texts->suggestions->size(), 2);
    EXPECT_EQ(texts->suggestions->at(1).label, "No");
    EXPECT_FALSE(texts->suggestions->at(1).behavior);
    // An empty list, a value that is no list and a missing key all leave suggestions unset, and
    // effectiveSuggestions then supplies two choices of its own.
    for (const char* absent : {R"({"toolName":"B","summary":"s","details":"d","suggestions":[]})",
                               R"({"toolName":"B","summary":"s","details":"d","suggestions":5})",
                               R"({"toolName":"B","summary":"s","details":"d"})"}) {
        const auto data = read(absent);
        ASSERT_TRUE(data) << absent;
        EXPECT_FALSE(data->suggestions) << absent;
        EXPECT_EQ(data->effectiveSuggestions().size(), 2) << absent;
    }
    const auto labelled = read(R"({"toolName":"B","summary":"s","details":"d","suggestions":[{"label":"Allow"}]})");
    ASSERT_TRUE(labelled);
    // With a label alone, the id still ends in the bar.
    EXPECT_EQ(labelled->suggestions->at(0).id(), "Allow|");
    EXPECT_FALSE(read(R"({"summary":"s","details":"d"})"));

    const auto questions = ElicitationData::fromJson(
        QJsonDocument::fromJson(
            R"({"questions":[{"question":"Q","options":[{"label":"A"}],"multiSelect":false,"multiple":true},
                         {"question":"R","options":[],"multiple":true}]})")
            .object());
    ASSERT_TRUE(questions);
    // The first question has both keys, and multiSelect wins over multiple; the second has just
    // multiple, which is then used.
    EXPECT_EQ(questions->questions[0].multiSelect, false);
    EXPECT_EQ(questions->questions[1].multiSelect, true);
    // A question without an options key is refused, while the empty list above is accepted.
    EXPECT_FALSE(ElicitationData::fromJson(QJsonDocument::fromJson(R"({"questions":[{"question":"Q"}]})").object()));
}

} // namespace
} // namespace velm

/*
 * Feeds account replies, written as JSON, through the account manager and checks what each one
 * leaves behind. The manager works on a real vault over the fixture's store and defaults, while
 * its side effects are replaced by lambdas that record their arguments in the fixture's members. A
 * test calls apply, which parses the reply and waits until it has been carried out, and then
 * compares the vault, the store and the recorded values. The cases turn on the difference between
 * a reply that checked membership and one that did not.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "catalog/ModelConfiguration.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "support/EventLoop.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace velm;
using namespace velm::test;

namespace {

// Wraps a task without a result in one that yields true, so that waitForValue has a value to wait
// for.
QCoro::Task<bool> completed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// A reply that does not parse marks the test as failed and prints the JSON, but a default reply is
// returned, so the test runs on instead of reading an empty optional.
AccountPolicyReply replyFrom(const char* json)
{
    const auto reply = AccountPolicyReply::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(reply) << json;
    return reply.value_or(AccountPolicyReply{});
}

// The four flags come without braces, so a test can put an opening brace in front and further
// members behind. They do not include the retention duration, which each reply adds itself.
constexpr auto kFlags = R"("enableCloudModels":false,"enableSyncStats":true,"enableSystemAudioRecording":false,
    "enableSpeakerSeparation":true)";

class OrganizationPolicyTest : public ApiFixture {
protected:
    OrganizationPolicyTest()
    {
        AccountPolicyEffects effects;
        effects.saveModelConfiguration = [this](ModelConfiguration configuration) -> QCoro::Task<bool> {
            saved.append(configuration);
            co_return true;
        };
        effects.addFavoriteModel = [this](QString id) { favourites.append(id); };
        // The set handed back stands for the models that were removed. The same id must turn up in
        // the argument of repointModes, which shows that the result of one effect is passed on to
        // the other.
        effects.removeOrganizationModels = [this](QSet<QString> keep) {
            keptOnRemoval = keep;
            return QSet<QString>{QStringLiteral("gone")};
        };
        effects.repointModes = [this](QSet<QString> removed) { repointed = removed; };
        effects.moveMeetingModeOffCloudModels = [this] { ++meetingMoves; };
        // The return value is the number of deleted recordings, which a test sets beforehand
        // through recordingsToDelete.
        effects.deleteRecordingsOlderThan = [this](double seconds) -> QCoro::Task<int> {
            retentionSeconds.append(seconds);
            co_return recordingsToDelete;
        };
        account.setPolicyEffects(effects);
    }

    // The default key has a leading space and a trailing newline, so a stored value of acct-key
    // shows that the key is trimmed on its way to the store.
    void apply(const QByteArray& json, const QString& key = QStringLiteral(" acct-key\n"))
    {
        waitForValue(completed(account.applyAccountReply(replyFrom(json.constData()), key)));
    }

    // Members are built in the order they are declared, and the account manager is given the
    // vault, so the vault has to come first.
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device-123")};
    QList<ModelConfiguration> saved;
    QStringList favourites;
    // Empty optional means the removal effect was never called; an empty set means it was called
    // with no model to keep. The tests rely on telling these two apart.
    std::optional<QSet<QString>> keptOnRemoval;
    QSet<QString> repointed;
    int meetingMoves = 0;
    QList<double> retentionSeconds;
    int recordingsToDelete = 0;
};

} // namespace

TEST_F(OrganizationPolicyTest, AnOrganisationReplyStoresKeyPolicyAndModels)
{
    // Three deletions are reported, yet the observer below must count a single notification: it is
    // posted once for the whole run, not once per recording.
    recordingsToDelete = 3;
    int deletedPosts = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(QString(notifications::recordingDeleted), &context,
                                                    [&](const auto&...) { ++deletedPosts; });
    LogCapture logs;
    apply(QByteArray(R"({)") + kFlags + R"(,"recordingRetentionDuration":86400,
        "organization":{"id":"o1","name":"Acme","slug":"acme"},"organizationChecked":true,"userEmail":"u@acme.io",
        "models":[{"id":"m1","APIKey":"k","completionPath":"/v1/chat","hostScheme":"https","hostURL":"llm.acme.io",
                   "modelID":"big","name":"Big","providerID":"acme","type":"summariser"},
                  {"id":"m2","APIKey":"k","completionPath":"/v1/chat","hostScheme":"https","hostURL":"llm.acme.io",
                   "hostPort":8443,"modelID":"ear","name":"Ear","providerID":"acme","type":"voice","format":"gemini"}]})");

    EXPECT_EQ(secureStore.items().value(QStringLiteral("accountKey")), QStringLiteral("acct-key"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userEmail")), QStringLiteral("u@acme.io"));
    const auto policy = vault.cachedOrganizationPolicy();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->organization.id, QStringLiteral("o1"));
    EXPECT_FALSE(policy->cloudModelsEnabled);
    EXPECT_TRUE(policy->syncStatsEnabled);
    EXPECT_FALSE(cloudModelsAllowed(&vault));

    ASSERT_EQ(saved.size(), 2);
    // The reply calls this type summariser and gives no format; it is saved as a language model
    // with the openai format. Its provider acme becomes custom.
    EXPECT_EQ(saved[0].type, ModelType::language);
    EXPECT_EQ(saved[0].format, ModelFormat::openai);
    EXPECT_EQ(saved[0].providerID, QStringLiteral("custom"));
    EXPECT_TRUE(saved[0].isOrgModel);
    EXPECT_EQ(saved[1].type, ModelType::voice);
    EXPECT_EQ(saved[1].format, ModelFormat::gemini);
    EXPECT_EQ(saved[1].hostPort, 8443);
    // Both models of the reply are added as favourites, in the order in which they were listed.
    EXPECT_EQ(favourites, (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(keptOnRemoval, (QSet<QString>{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(repointed, QSet<QString>{QStringLiteral("gone")});
    // The flags switch cloud models off, which is what makes the meeting mode move away from them.
    EXPECT_EQ(meetingMoves, 1);

    // The wait keeps the event loop running, so a notification that is delivered late is still
    // counted.
    EXPECT_TRUE(waitUntil([&] { return deletedPosts == 1; }));
    EXPECT_EQ(retentionSeconds, QList<double>{86400});
    EXPECT_EQ(
        logs.linesContaining(QStringLiteral("Org retention enforcement: deleted 3 recording(s) older than 86400.0s"))
            .size(),
        1);
}

TEST_F(OrganizationPolicyTest, PolicyIsRemovedOnlyWhenMembershipWasChecked)
{
    apply(QByteArray("{") + kFlags +
          R"(,"recordingRetentionDuration":0,"organization":{"id":"o","name":"n","slug":"s"}})");
    EXPECT_TRUE(vault.cachedOrganizationPolicy());
    // A duration of 0 starts no deletion at all; it does not mean that recordings older than zero
    // seconds go.
    EXPECT_TRUE(retentionSeconds.isEmpty());
    EXPECT_FALSE(keptOnRemoval); // membership not checked: organisation models stay

    // This reply names no organisation but says that membership was not checked, so the stored
    // policy has to survive it.
    apply(QByteArray("{") + kFlags + R"(,"recordingRetentionDuration":0,"organizationChecked":false})");
    EXPECT_TRUE(vault.cachedOrganizationPolicy());

    // Only the value of organizationChecked differs from the reply before, and that alone removes
    // the policy and its item in the store.
    apply(QByteArray("{") + kFlags + R"(,"recordingRetentionDuration":0,"organizationChecked":true})");
    EXPECT_FALSE(vault.cachedOrganizationPolicy());
    EXPECT_TRUE(secureStore.items().value(QStringLiteral("organization")).isEmpty());
    EXPECT_EQ(keptOnRemoval, QSet<QString>{}); // no models listed: every organisation model goes
}

TEST_F(OrganizationPolicyTest, ARequiredFlagMissingRejectsTheWholeReply)
{
    // The reply lacks only enableSyncStats. It must yield no value at all, rather than a reply in
    // which the flag has some default.
    EXPECT_FALSE(AccountPolicyReply::fromJson(QJsonDocument::fromJson(
                                                  R"({"enableCloudModels":true,"enableSystemAudioRecording":true,
                         "enableSpeakerSeparation":true,"recordingRetentionDuration":0})")
                                                  .object()));
}

/*
 * Checks the share sheet's controller: what a copy, a change of access or a policy load does to
 * the link, the pasteboard and the message shown. Client, store, pasteboard and timer are fakes,
 * so a test chooses how each step ends and counts the requests made. Controllers built by one
 * fixture share a ShareLinkMemory, which carries the last known policy and a link not yet stored
 * from one opening of the sheet to the next. Copying and changing access run as tasks, so tests
 * wait until isCopying() is false before they look at the result. The last test swaps the fake
 * store for the one backed by the recording history and reads the link back from disk.
 */
#include "meeting/share/ShareLinkController.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareTestSupport.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/http/HttpError.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velm;
using namespace velm::test;

namespace {

const QDateTime kShareLinkNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
// One day after kShareLinkNow, so links are live by default. kPast lies one day before it.
const QString kLive = QStringLiteral("2026-12-20T12:00:00Z");
const QString kPast = QStringLiteral("2026-12-18T12:00:00.000Z");

// Each call makes a new id, so two links are never equal by accident and a replaced link can be
// told from the old one.
MeetingShareLink makeLink(const QString& expiresAt = kLive, const char* access = "public")
{
    const QUuid id = QUuid::createUuid();
    return {id, QStringLiteral("https://app.velmorandine.example/share/") + id.toString(QUuid::WithoutBraces),
            expiresAt, QString::fromLatin1(access)};
}

// The organisation matters apart from the policy value. It changes the default access and how a
// 403 on an update is handled.
MeetingSharePolicy policyWith(MeetingSharePolicy::Policy value, bool organization)
{
    MeetingSharePolicy policy;
    policy.policy = value;
    if (organization)
        policy.organization = MeetingSharePolicy::Organization{QStringLiteral("o1"), QStringLiteral("Acme"), {}};
    return policy;
}

// The outcome of each call is a function that a test can replace, and one that throws makes the
// call fail. By default calls succeed, and an update grants the access it was asked for.
class FakeShareClient final : public MeetingShareClient {
public:
    bool account = true;
    std::function<MeetingShareLink(std::optional<MeetingShareAccess>)> create = [](auto) { return makeLink(); };
    std::function<std::optional<MeetingShareAccess>(std::optional<MeetingShareAccess>)> update = [](auto a) {
        return a;
    };
    std::function<MeetingSharePolicy()> policy = [] {
        return policyWith(MeetingSharePolicy::Policy::publicAccess, false);
    };
    int creates = 0;
    int updates = 0;
    // Keeps the access passed to each create, including an empty one, so a test can see which
    // choice went with the new link.
    std::vector<std::optional<MeetingShareAccess>> createdWith;

    QCoro::Task<bool> accountStored() override { co_return account; }
    QCoro::Task<MeetingShareLink> createShare(MeetingShareContent, std::optional<MeetingShareAccess> access) override
    {
        // Comes before the counter, so creates and updates count the calls that got past the
        // account check.
        requireAccount();
        // Counted before create() runs, so an attempt that then throws is included.
        ++creates;
        createdWith.push_back(access);
        co_return create(access);
    }
    QCoro::Task<std::optional<MeetingShareAccess>> updateShare(MeetingShareLink, MeetingShareContent,
                                                               std::optional<MeetingShareAccess> access) override
    {
        requireAccount();
        ++updates;
        co_return update(access);
    }
    QCoro::Task<MeetingSharePolicy> fetchPolicy() override
    {
        requireAccount();
        co_return policy();
    }

private:
    // Called inside the coroutines, so the error reaches whoever awaits the task, as it would from
    // the real service.
    void requireAccount() const
    {
        if (!account)
            throw MeetingShareError(MeetingShareError::Case::accountRequired);
    }
};

// With fail set, the store throws before it records the link, so stored holds exactly the links
// that were saved.
class FakeLinkStore final : public MeetingShareLinkStore {
public:
    bool fail = false;
    std::vector<MeetingShareLink> stored;
    QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink link) override
    {
        if (fail)
            throw std::runtime_error("meta.json is read-only");
        stored.push_back(link);
        co_return;
    }
};

// Several sheets can be opened in one test. They share client, store, pasteboard and memory, which
// is how closing and reopening the sheet is played through.
class ShareLinkControllerTest : public ::testing::Test {
protected:
    // With reduceMotion true a successful copy goes straight to the confirmation. With false, a
    // newly made link is first shown as a reveal that has to be finished.
    std::unique_ptr<ShareLinkController> sheet(std::optional<MeetingShareLink> existing = std::nullopt,
                                               bool reduceMotion = true)
    {
        MeetingShareDraft draft;
        draft.recording.folderPath = QStringLiteral("/recordings/meeting-1");
        draft.templateKey = QStringLiteral("general");
        draft.content.summary = QStringLiteral("## Notes");
        draft.existingLink = std::move(existing);
        return std::make_unique<ShareLinkController>(
            ShareLinkController::Services{client, store, pasteboard, memory, scheduler, [] { return kShareLinkNow; }},
            std::move(draft), reduceMotion);
    }
    // Blocks until the policy task ends. Tests that set memory->lastKnownPolicy themselves can do
    // without it.
    static void load(ShareLinkController& controller) { QCoro::waitFor(controller.loadPolicy()); }
    // Starts a copy and waits for it to settle, whether it succeeded or not. A failed assertion in
    // here leaves only this helper, and the test itself goes on.
    static void copy(ShareLinkController& controller)
    {
        controller.copyShareLink();
        ASSERT_TRUE(waitUntil([&] { return !controller.isCopying(); }));
    }
    std::optional<QString> message(ShareLinkController& controller) const { return controller.errorMessage(); }

    FakeShareClient client;
    FakeLinkStore store;
    InMemoryPasteboard pasteboard;
    ManualShareScheduler scheduler;
    // Shared with the controllers, so what one of them leaves here is still there after it is
    // destroyed.
    std::shared_ptr<ShareLinkMemory> memory = std::make_shared<ShareLinkMemory>();
};

} // namespace

TEST_F(ShareLinkControllerTest, TheFirstCopyCreatesStoresAndCopiesTheLink)
{
    auto controller = sheet();
    load(*controller);
    copy(*controller);
    ASSERT_TRUE(controller->link());
    EXPECT_EQ(client.creates, 1);
    ASSERT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored.front(), *controller->link());
    EXPECT_EQ(pasteboard.text(), controller->link()->url);
    EXPECT_EQ(controller->property("linkAddress").toString(), controller->link()->url);
    EXPECT_TRUE(controller->property("copied").toBool());
    // Synchronized means the server has the sheet's current content and access. That lets the next
    // copy go without a request.
    EXPECT_TRUE(controller->synchronized());
    EXPECT_FALSE(controller->pendingLink());

    // The confirmation lasts 1.5 s after the latest copy.
    scheduler.advance(1.0);
    copy(*controller);
    EXPECT_EQ(client.creates + client.updates, 1);
    // Now 2.0 s after the first copy and 1.0 s after the second. The first copy's 1.5 s are over,
    // so its timer must not have ended the newer confirmation.
    scheduler.advance(1.0);
    EXPECT_TRUE(controller->copied());
    // 1.6 s after the second copy, just past its own 1.5 s.
    scheduler.advance(0.6);
    EXPECT_FALSE(controller->copied());
}

// A link from an earlier session may show older content, so the first copy pushes the current
// content before copying. Later copies in the same sheet have nothing left to send.
TEST_F(ShareLinkControllerTest, AnOpenedLinkIsPushedOnceThenCopiedWithoutRequests)
{
    const MeetingShareLink existing = makeLink(kLive, "public");
    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, true);
    auto controller = sheet(existing);
    // The access comes from the link itself. In an organisation, a sheet without a link would
    // start at authenticated instead.
    EXPECT_EQ(controller->access(), MeetingShareAccess::publicAccess);
    copy(*controller);
    EXPECT_EQ(client.updates, 1);
    EXPECT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(pasteboard.text(), existing.url);
    copy(*controller);
    EXPECT_EQ(client.updates, 1);
    EXPECT_EQ(client.creates, 0);
    EXPECT_EQ(store.stored.size(), 1u);
}

// Without a policy the sheet cannot know whether sharing is allowed, so it creates and updates
// nothing. A live link already exists and can still be copied as it is.
TEST_F(ShareLinkControllerTest, WithoutAPolicyOnlyALiveLinkIsCopied)
{
    auto empty = sheet();
    copy(*empty);
    EXPECT_FALSE(empty->copied());
    const MeetingShareLink existing = makeLink();
    auto live = sheet(existing);
    copy(*live);
    EXPECT_TRUE(live->copied());
    EXPECT_EQ(pasteboard.text(), existing.url);

    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::disabled, true);
    auto disabled = sheet(existing);
    // The address of the sheet before is still on the pasteboard and would hide that this one
    // copied nothing.
    pasteboard.clear();
    copy(*disabled);
    EXPECT_FALSE(disabled->copied());
    // Covers all three sheets, including the one whose copy succeeded.
    EXPECT_EQ(client.creates + client.updates, 0);
    EXPECT_TRUE(pasteboard.text().isEmpty());
}

// What happens to the link depends on the status. A 404 means it is gone, so the same copy makes a
// new one. A 403 does the same for an account without an organisation, but inside one it may be a
// restriction, so the link stays and the text says so. A 409 keeps the link too.
TEST_F(ShareLinkControllerTest, FailedUpdatesOfALiveLinkFollowTheTable)
{
    const struct {
        const char* name;
        int status;
        bool organization;
        bool replaced;
        const char* text;
    } cases[] = {
        {"gone", 404, true, true, nullptr},
        {"forbidden without organisation", 403, false, true, nullptr},
        {"forbidden in an organisation", 403, true, false,
         "Your organization may restrict sharing, or this account no longer has permission to update the link."},
        {"about to expire", 409, true, false,
         "The share link expires in under a minute and can no longer be updated. Create a new link after it "
         "expires."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Client, store and pasteboard are shared by the rows, so traces of the row before are
        // removed first.
        client.creates = 0;
        store.stored.clear();
        pasteboard.clear();
        memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, row.organization);
        // The status is copied into the lambda, because the client keeps the function beyond this
        // statement.
        client.update = [status = row.status](auto) -> std::optional<MeetingShareAccess> {
            throw MeetingShareError::rejected(status);
        };
        const MeetingShareLink existing = makeLink();
        auto controller = sheet(existing);
        copy(*controller);
        if (row.replaced) {
            EXPECT_EQ(client.creates, 1);
            ASSERT_TRUE(controller->link());
            EXPECT_NE(controller->link()->id, existing.id);
            EXPECT_TRUE(controller->copied());
            // A replaced link is a success for the user, so the refused update leaves no message
            // behind.
            EXPECT_FALSE(controller->errorMessage());
        } else {
            EXPECT_EQ(client.creates, 0);
            EXPECT_EQ(controller->link(), existing);
            EXPECT_FALSE(controller->synchronized());
            EXPECT_EQ(controller->errorMessage(), QString::fromUtf8(row.text));
            // A link whose update failed is not copied, since its page may not show the current
            // content.
            EXPECT_TRUE(pasteboard.text().isEmpty());
        }
    }
}

// Whichever step fails, the sheet ends without confirmation, reveal or pending link, and with one
// text that names what went wrong.
TEST_F(ShareLinkControllerTest, FailuresOfCreatingAndCopyingHaveTheirTexts)
{
    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, false);
    // Transport errors get the text about the connection, and a refused status uses the share
    // error's own text. In the third row the server's link has already run out by the sheet's
    // clock. In the last one the link is made but the pasteboard refuses it.
    const struct {
        const char* name;
        std::function<MeetingShareLink(std::optional<MeetingShareAccess>)> create;
        bool refusePasteboard;
        const char* text;
    } cases[] = {
        {"network", [](auto) -> MeetingShareLink { throw HttpError(HttpError::timedOut, "timed out"); }, false,
         "Couldn't prepare the link. Check your connection and try again."},
        {"rate limited", [](auto) -> MeetingShareLink { throw MeetingShareError::rejected(429); }, false,
         "Please wait a minute before trying to share again."},
        {"expired while stored", [](auto) { return makeLink(kPast); }, false,
         "The share link has expired or is no longer available. Open Share to create a new link."},
        {"clipboard refused", [](auto) { return makeLink(); }, true, "Couldn't copy the link. Please try again."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        client.create = row.create;
        pasteboard.failWrites = row.refusePasteboard;
        // Reduced motion is off, so a reveal can begin while the link is being made. The check
        // below makes sure that a failure takes it away again.
        auto controller = sheet(std::nullopt, false);
        copy(*controller);
        EXPECT_EQ(controller->errorMessage(), QString::fromUtf8(row.text));
        EXPECT_FALSE(controller->copied());
        EXPECT_FALSE(controller->linkReveal());
        EXPECT_FALSE(controller->pendingLink());
    }
}

// The link already exists on the server when saving it fails. It is kept as pending so that a
// retry saves that link instead of creating another one.
TEST_F(ShareLinkControllerTest, ALinkThatCouldNotBeStoredIsKeptAndStoredAtTheNextCopy)
{
    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, false);
    store.fail = true;
    auto first = sheet();
    copy(*first);
    EXPECT_EQ(first->errorMessage(),
              QStringLiteral("Couldn't save the link to this meeting. Click the link to retry."));
    ASSERT_TRUE(first->pendingLink());
    // Copied out now, because the controller that holds it is destroyed on the next line.
    const MeetingShareLink published = *first->pendingLink();
    first.reset(); // the sheet closes

    store.fail = false;
    auto second = sheet();
    // The new sheet was given no link in its draft, so the pending one can only have come from the
    // shared memory.
    ASSERT_EQ(second->pendingLink(), published);
    copy(*second);
    // Still the single create of the first sheet. The second copy only had to save and copy.
    EXPECT_EQ(client.creates, 1);
    ASSERT_EQ(store.stored.size(), 1u);
    EXPECT_EQ(store.stored.front(), published);
    EXPECT_EQ(second->link(), published);
    EXPECT_FALSE(second->pendingLink());
    EXPECT_EQ(pasteboard.text(), published.url);

    // An expired pending link is not stored; a new link replaces it.
    store.fail = true;
    // This create is the second one. Its link is expired from the start, so it must not be offered
    // again as pending.
    client.create = [](auto) { return makeLink(kPast); };
    auto third = sheet();
    third->copyShareLink();
    ASSERT_TRUE(waitUntil([&] { return !third->isCopying(); }));
    store.fail = false;
    client.create = [](auto) { return makeLink(); };
    copy(*third);
    // One create for the first sheet, one for the expired link and one for its replacement.
    EXPECT_EQ(client.creates, 3);
    EXPECT_TRUE(third->copied());
}

// With a live link, a change of access is sent to the server at once and stands only if the server
// accepts it.
TEST_F(ShareLinkControllerTest, AccessChangesFollowTheTable)
{
    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, true);
    const MeetingShareLink existing = makeLink(kLive, "public");

    // Without a live link the choice is local and goes with the next link.
    auto local = sheet();
    // In an organisation a sheet without a link starts at authenticated, so public is chosen first
    // to make the next choice a real change.
    local->selectAccess(MeetingShareAccess::publicAccess);
    local->selectAccess(MeetingShareAccess::authenticated);
    EXPECT_EQ(client.updates, 0);
    copy(*local);
    EXPECT_EQ(client.createdWith.back(), MeetingShareAccess::authenticated);

    auto success = sheet(existing);
    success->selectAccess(MeetingShareAccess::authenticated);
    ASSERT_TRUE(waitUntil([&] { return !success->isCopying(); }));
    EXPECT_EQ(success->link()->access, QStringLiteral("authenticated"));
    EXPECT_TRUE(success->synchronized());

    // When the link turns out to be gone there is nothing left to change. The sheet drops it,
    // keeps the chosen access for the next link and shows no error.
    client.update = [](auto) -> std::optional<MeetingShareAccess> { throw MeetingShareError::rejected(404); };
    auto gone = sheet(existing);
    gone->selectAccess(MeetingShareAccess::authenticated);
    ASSERT_TRUE(waitUntil([&] { return !gone->isCopying(); }));
    EXPECT_FALSE(gone->link());
    EXPECT_EQ(gone->access(), MeetingShareAccess::authenticated);
    EXPECT_FALSE(gone->errorMessage());

    // A rejection brings its own text, while an error of another kind gets the general one about
    // link access.
    const struct {
        std::function<std::optional<MeetingShareAccess>(std::optional<MeetingShareAccess>)> update;
        const char* text;
    } failures[] = {
        {[](auto) -> std::optional<MeetingShareAccess> { throw MeetingShareError::rejected(429); },
         "Please wait a minute before trying to share again."},
        {[](auto) -> std::optional<MeetingShareAccess> { throw std::runtime_error("disk"); },
         "Couldn't change link access. Please try again."},
    };
    for (const auto& row : failures) {
        client.update = row.update;
        auto failed = sheet(existing);
        failed->selectAccess(MeetingShareAccess::authenticated);
        ASSERT_TRUE(waitUntil([&] { return !failed->isCopying(); }));
        // The choice goes back to what the link had before, so the sheet does not show an access
        // the server never granted.
        EXPECT_EQ(failed->access(), MeetingShareAccess::publicAccess);
        // The server's state is uncertain after a failure, so the next copy has to push again.
        EXPECT_FALSE(failed->synchronized());
        EXPECT_EQ(failed->errorMessage(), QString::fromUtf8(row.text));
    }
}

// A loaded policy is also written to the shared memory, and that copy is what a later sheet falls
// back on when its own load fails.
TEST_F(ShareLinkControllerTest, PolicyLoadsSetTheDefaultAccessAndFailuresKeepThePolicy)
{
    client.policy = [] { return policyWith(MeetingSharePolicy::Policy::authenticated, true); };
    auto controller = sheet(makeLink(kLive, "public"));
    controller->selectAccess(MeetingShareAccess::authenticated);
    load(*controller);
    EXPECT_EQ(controller->access(), MeetingShareAccess::authenticated);
    EXPECT_EQ(memory->lastKnownPolicy, controller->policy());

    client.policy = []() -> MeetingSharePolicy { throw HttpError(HttpError::cannotConnectToHost, "refused"); };
    auto later = sheet();
    load(*later);
    // The failed load reports an error but leaves the remembered policy in place, so the sheet
    // still has rules to work with.
    EXPECT_EQ(later->policy(), memory->lastKnownPolicy);
    EXPECT_EQ(later->errorMessage(), QStringLiteral("Couldn't check sharing permissions. Reopen Share to try again."));

    const MeetingShareLink link = makeLink(kLive, "public");
    // Without an organisation, and also under a disabled policy, a public link keeps its own
    // access. With no link at all, an organisation's default is authenticated even though its
    // policy would allow public.
    EXPECT_EQ(ShareLinkController::defaultAccess(policyWith(MeetingSharePolicy::Policy::authenticated, false), link),
              MeetingShareAccess::publicAccess);
    EXPECT_EQ(ShareLinkController::defaultAccess(policyWith(MeetingSharePolicy::Policy::disabled, true), link),
              MeetingShareAccess::publicAccess);
    EXPECT_EQ(ShareLinkController::defaultAccess(policyWith(MeetingSharePolicy::Policy::publicAccess, true), {}),
              MeetingShareAccess::authenticated);
}

// With motion allowed, a new link is not confirmed at once. The reveal gets its resolved time when
// the link is ready, and the confirmation waits for finishReveal().
TEST_F(ShareLinkControllerTest, ARevealEndsInTheConfirmation)
{
    memory->lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, false);
    auto controller = sheet(std::nullopt, false);
    int resolved = 0;
    // Counts the signal, which has to come exactly once for a reveal, since a second one would
    // start the ending again.
    QObject::connect(controller.get(), &ShareLinkController::revealResolved, [&] { ++resolved; });
    copy(*controller);
    ASSERT_TRUE(controller->linkReveal());
    EXPECT_TRUE(controller->linkReveal()->resolvedAt);
    EXPECT_EQ(resolved, 1);
    EXPECT_FALSE(controller->copied());
    controller->finishReveal();
    EXPECT_TRUE(controller->copied());
    EXPECT_FALSE(controller->linkReveal());
}

// Being signed out is a state of the sheet and not an error, so signInRequired() is set while the
// error message stays empty.
TEST_F(ShareLinkControllerTest, WithoutAnAccountTheSheetAsksForOne)
{
    client.account = false;
    auto controller = sheet();
    load(*controller);
    EXPECT_TRUE(controller->signInRequired());
    EXPECT_FALSE(controller->errorMessage());
    EXPECT_EQ(ShareLinkController::signInMessage(), QStringLiteral("Share links need a signed-in account."));
    copy(*controller);
    EXPECT_EQ(client.creates, 0);
}

// Runs one copy with the history's own store, so the link has to pass through the history and end
// up in the metadata file of the recording's folder.
TEST(ShareLinkHistoryTest, ACopiedLinkIsStoredInTheMeetingsMetadata)
{
    TempDir dir;
    const QString recordings = dir.filePath("recordings");
    const QString folder = QDir(recordings).filePath("1714554000");
    QDir().mkpath(folder);
    // Declared after the temporary folder and therefore closed before that folder is removed.
    DatabaseManager database{dir.filePath("db/velmorandine.sqlite")};
    ASSERT_TRUE(database.open());
    NotificationCenter center;
    RecordingRepository repository{database, &center};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, recordings};
    RecordingMetadata metadata;
    metadata.kind = RecordingKind::meeting;
    metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
    // Has to be written before Recording::fromFolder() reads the folder, because the checks below
    // go through the recording's metadata.
    writer.write(folder, metadata);

    FakeShareClient client;
    HistoryShareLinkStore store(history);
    InMemoryPasteboard pasteboard;
    ManualShareScheduler scheduler;
    ShareLinkControllerFactory factory(client, store, pasteboard, scheduler);
    factory.setClock([] { return kShareLinkNow; });
    // Stands in for a policy load. Without a policy the sheet, which has no link yet, would not
    // create one.
    factory.memory().lastKnownPolicy = policyWith(MeetingSharePolicy::Policy::publicAccess, false);
    MeetingShareDraft draft;
    draft.recording = Recording::fromFolder(folder);
    auto controller = factory.create(draft, true);
    controller->copyShareLink();
    ASSERT_TRUE(waitUntil([&] { return !controller->isCopying(); }));

    ASSERT_TRUE(controller->link());
    EXPECT_FALSE(controller->errorMessage());
    // Read afresh from disk, so this shows what was saved and not what is still held in memory.
    EXPECT_EQ(RecordingMetadataWriter::read(folder).summaryShare, controller->link());
    // The recording held by the test shows the link as well, without being loaded again.
    EXPECT_EQ(draft.recording.metadata->summaryShare, controller->link());
    // The history may still be working after the copy has ended. It uses the database and the
    // folder, which are destroyed when the test returns, so the test waits for it to become idle.
    EXPECT_TRUE(waitUntil([&] { return !history.isBusy(); }));
}

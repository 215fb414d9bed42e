#pragma once

#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareLinkController.h"
#include "platform/fake/InMemoryPasteboard.h"

#include <QCoroSignal>
#include <QObject>
#include <QTimeZone>

#include <memory>
#include <stdexcept>

namespace velm::test {

inline const QDateTime kShareNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

inline MeetingShareLink shareLink(const QString& expiresAt = QStringLiteral("2099-01-01T00:00:00.000Z"),
                                  const char* access = "public")
{
    return {QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}")),
            QStringLiteral("https://app.velmorandine.example/share/6f1c2a3b"), expiresAt, QString::fromLatin1(access)};
}

inline MeetingSharePolicy sharePolicy(MeetingSharePolicy::Policy value, bool organization)
{
    MeetingSharePolicy policy;
    policy.policy = value;
    if (organization)
        policy.organization = MeetingSharePolicy::Organization{QStringLiteral("o1"), QStringLiteral("Acme"), {}};
    return policy;
}

/// The share API as the sheet sees it; creating a link waits for release()
/// while `holdCreate` is set, so the sheet's busy state can be looked at.
class SheetShareClient final : public QObject, public MeetingShareClient {
    Q_OBJECT
public:
    bool account = true;
    bool holdCreate = false;
    bool failPolicy = false;
    bool failCreate = false;
    MeetingSharePolicy policy = sharePolicy(MeetingSharePolicy::Policy::publicAccess, true);
    int requests = 0;
    int creates = 0;

    void release() { emit released(); }

    QCoro::Task<bool> accountStored() override { co_return account; }
    QCoro::Task<MeetingShareLink> createShare(MeetingShareContent, std::optional<MeetingShareAccess>) override
    {
        requireAccount();
        ++requests;
        ++creates;
        if (holdCreate)
            co_await qCoro(this, &SheetShareClient::released);
        if (failCreate)
            throw MeetingShareError::rejected(500);
        co_return shareLink();
    }
    QCoro::Task<std::optional<MeetingShareAccess>> updateShare(MeetingShareLink, MeetingShareContent,
                                                               std::optional<MeetingShareAccess> access) override
    {
        requireAccount();
        ++requests;
        co_return access;
    }
    QCoro::Task<MeetingSharePolicy> fetchPolicy() override
    {
        requireAccount();
        ++requests;
        if (failPolicy)
            throw std::runtime_error("policy endpoint down");
        co_return policy;
    }

signals:
    void released();

private:
    void requireAccount() const
    {
        // The real service refuses before it builds a request.
        if (!account)
            throw MeetingShareError(MeetingShareError::Case::accountRequired);
    }
};

class SheetLinkStore final : public MeetingShareLinkStore {
public:
    std::vector<MeetingShareLink> stored;
    QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink link) override
    {
        stored.push_back(link);
        co_return;
    }
};

/// The services one share sheet's controller needs, kept by the test.
struct SheetServices {
    SheetShareClient client;
    SheetLinkStore store;
    InMemoryPasteboard pasteboard;
    std::shared_ptr<ShareLinkMemory> memory = std::make_shared<ShareLinkMemory>();
    QDateTime now = kShareNow;

    std::unique_ptr<ShareLinkController> controller(std::optional<MeetingShareLink> existing = std::nullopt,
                                                    bool reduceMotion = false)
    {
        MeetingShareDraft draft;
        draft.recording.folderPath = QStringLiteral("/recordings/meeting-1");
        draft.templateKey = QStringLiteral("general");
        draft.content.meetingTitle = QStringLiteral("Weekly planning");
        draft.content.summary = QStringLiteral("## Decisions\n- Ship on Friday");
        draft.existingLink = std::move(existing);
        return std::make_unique<ShareLinkController>(
            ShareLinkController::Services{client, store, pasteboard, memory, ShareDelayScheduler::system(),
                                          [this] { return now; }},
            std::move(draft), reduceMotion);
    }
};

} // namespace velm::test

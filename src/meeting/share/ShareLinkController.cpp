/*
 * Turns clicks on a share sheet into a link that is published, stored and copied. prepareLink
 * updates a live link or obtains a new one and saves it before the state shows it; runCopy then
 * writes the address to the pasteboard. The detached tasks share the state, so they can finish
 * after the controller is gone, when signals simply stop. The isCopying flag keeps copy and access
 * tasks from overlapping. Created links wait in ShareLinkMemory until stored, so a later sheet can
 * retry. Creating or updating needs a known policy, from loadPolicy or from an earlier sheet.
 */
#include "meeting/share/ShareLinkController.h"

#include "history/HistoryManager.h"
#include "meeting/share/MeetingShareService.h"
#include "platform/Pasteboard.h"

#include <QCoreApplication>
#include <QPointer>

namespace velm {

namespace {

QString text(const char* source)
{
    return QCoreApplication::translate("ShareLinkController", source);
}

// These constants are only marked for extraction; text() translates them at the moment of use, in
// the language active then.
const char* const kCopyFailed = QT_TRANSLATE_NOOP("ShareLinkController", "Couldn't copy the link. Please try again.");
const char* const kSaveFailed =
    QT_TRANSLATE_NOOP("ShareLinkController", "Couldn't save the link to this meeting. Click the link to retry.");
const char* const kPrepareFailed =
    QT_TRANSLATE_NOOP("ShareLinkController", "Couldn't prepare the link. Check your connection and try again.");
const char* const kAccessFailed =
    QT_TRANSLATE_NOOP("ShareLinkController", "Couldn't change link access. Please try again.");
const char* const kPolicyFailed =
    QT_TRANSLATE_NOOP("ShareLinkController", "Couldn't check sharing permissions. Reopen Share to try again.");
const char* const kSignIn = QT_TRANSLATE_NOOP("ShareLinkController", "Share links need a signed-in account.");

// Rethrowing is the way to see the type behind an exception_ptr. Any other exception gives
// nullopt, and the callers fall back to their own message. The pointer must not be null.
std::optional<MeetingShareError> shareErrorOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MeetingShareError& shareError) {
        return shareError;
    } catch (...) {
    }
    return std::nullopt;
}

bool isAccountMissing(std::exception_ptr error)
{
    const auto shareError = shareErrorOf(error);
    return shareError && shareError->errorCase() == MeetingShareError::Case::accountRequired;
}

} // namespace

QCoro::Task<void> HistoryShareLinkStore::storeShare(Recording recording, std::optional<QString> templateKey,
                                                    MeetingShareLink link)
{
    // Its result speaks only of a link to replace, which is never asked for here.
    auto updating =
        m_history.updateMeetingShare(std::move(recording), std::move(templateKey), std::move(link), std::nullopt);
    co_await std::move(updating);
}

// The zero character keeps the two parts apart: folder "a" with template "bc" and folder "ab" with
// template "c" get different keys. A missing template key and an empty one give the same key.
QString ShareLinkMemory::keyOf(const MeetingShareDraft& draft)
{
    return draft.recording.folderPath + QChar(0) + draft.templateKey.value_or(QString());
}

// Expiry is not judged here, so an expired link is returned too; prepareLink checks it before use.
std::optional<MeetingShareLink> ShareLinkMemory::pendingLink(const MeetingShareDraft& draft) const
{
    const auto found = m_pending.constFind(keyOf(draft));
    return found == m_pending.cend() ? std::nullopt : std::optional(*found);
}

void ShareLinkMemory::setPendingLink(const MeetingShareDraft& draft, std::optional<MeetingShareLink> link)
{
    if (link)
        m_pending.insert(keyOf(draft), *link);
    else
        m_pending.remove(keyOf(draft));
}

/// Shared with the running tasks, which outlive the controller.
struct ShareLinkController::State {
    Services services;
    MeetingShareDraft draft;
    bool reduceMotion = false;
    // Becomes null when the controller is destroyed; changed() then emits nothing while the tasks
    // go on.
    QPointer<ShareLinkController> owner;
    std::weak_ptr<State> self;

    std::optional<MeetingSharePolicy> policy;
    MeetingShareAccess access = MeetingShareAccess::publicAccess;
    std::optional<MeetingShareLink> link;
    bool isCopying = false;
    bool copied = false;
    QUuid copyConfirmationID = QUuid::createUuid();
    // Set once the server and the store both have the link, so that further clicks copy without
    // another request. A failed access change clears it again.
    bool synchronized = false;
    bool signInRequired = false;
    std::optional<QString> errorMessage;
    // Present from the click that needs a new link until finishReveal or a failure. While it is
    // present, a finished copy is not confirmed yet.
    std::optional<LinkReveal> linkReveal;
    std::shared_ptr<ShareDelayScheduler::Handle> confirmationReset;

    QDateTime now() const { return services.now ? services.now() : QDateTime::currentDateTimeUtc(); }
    // A missing link counts as expired, so a false result also means that the optional may be
    // dereferenced.
    bool expired(const std::optional<MeetingShareLink>& value) const { return !value || isShareExpired(*value, now()); }
    std::optional<MeetingShareLink> pending() const { return services.memory->pendingLink(draft); }
    void setPending(std::optional<MeetingShareLink> value) { services.memory->setPendingLink(draft, std::move(value)); }
    void changed()
    {
        if (owner)
            emit owner->stateChanged();
    }
};

ShareLinkController::ShareLinkController(Services services, MeetingShareDraft draft, bool reduceMotion, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>(State{std::move(services), std::move(draft), reduceMotion}))
{
    State& state = *m_state;
    state.owner = this;
    state.self = m_state;
    // The policy remembered from an earlier sheet lets the link button work before loadPolicy has
    // answered.
    state.policy = state.services.memory->lastKnownPolicy;
    state.link = state.draft.existingLink;
    state.access = state.policy ? defaultAccess(*state.policy, state.link) : MeetingShareAccess::publicAccess;
}

ShareLinkController::~ShareLinkController()
{
    // The confirmation ends with the sheet; the link tasks do not.
    if (m_state->confirmationReset)
        m_state->confirmationReset->cancel();
}

const MeetingShareDraft& ShareLinkController::draft() const
{
    return m_state->draft;
}
std::optional<MeetingSharePolicy> ShareLinkController::policy() const
{
    return m_state->policy;
}
MeetingShareAccess ShareLinkController::access() const
{
    return m_state->access;
}
std::optional<MeetingShareLink> ShareLinkController::link() const
{
    return m_state->link;
}
std::optional<MeetingShareLink> ShareLinkController::pendingLink() const
{
    return m_state->pending();
}
bool ShareLinkController::isCopying() const
{
    return m_state->isCopying;
}
bool ShareLinkController::copied() const
{
    return m_state->copied;
}
QUuid ShareLinkController::copyConfirmationID() const
{
    return m_state->copyConfirmationID;
}
bool ShareLinkController::synchronized() const
{
    return m_state->synchronized;
}
std::optional<QString> ShareLinkController::errorMessage() const
{
    return m_state->errorMessage;
}
std::optional<ShareLinkController::LinkReveal> ShareLinkController::linkReveal() const
{
    return m_state->linkReveal;
}
bool ShareLinkController::signInRequired() const
{
    return m_state->signInRequired;
}
QString ShareLinkController::linkAddress() const
{
    return m_state->link ? m_state->link->url : QString();
}
QString ShareLinkController::signInMessage()
{
    return text(kSignIn);
}

// Without an organisation access is public. Inside one, an authenticated policy wins even over a
// link that is public; under another policy an existing link keeps its own access, and a link that
// states none counts as authenticated.
MeetingShareAccess ShareLinkController::defaultAccess(const MeetingSharePolicy& policy,
                                                      const std::optional<MeetingShareLink>& link)
{
    if (!policy.organization)
        return MeetingShareAccess::publicAccess;
    if (policy.policy == MeetingSharePolicy::Policy::authenticated || !link)
        return MeetingShareAccess::authenticated;
    return shareAccessOf(*link).value_or(MeetingShareAccess::authenticated);
}

// A 404 calls for a new link in either case. A 403 does so only outside an organisation; inside
// one, prepareLink rethrows it and the user sees the refusal.
bool ShareLinkController::shouldReplaceLink(std::exception_ptr error, const MeetingSharePolicy& policy)
{
    const auto shareError = shareErrorOf(error);
    return shareError && (shareError->isRejection(404) || (shareError->isRejection(403) && !policy.organization));
}

void ShareLinkController::copyShareLink()
{
    State& state = *m_state;
    if (state.isCopying)
        return;
    state.copied = false;
    state.errorMessage.reset();
    // Without a known policy no link is created or updated.
    if (!state.policy || state.policy->policy == MeetingSharePolicy::Policy::disabled) {
        // With the policy still unknown, a live link can be copied as it stands, since that sends
        // nothing. With a disabled policy nothing is copied.
        if (!state.policy && !state.expired(state.link))
            copyLink(state, *state.link);
        state.changed();
        return;
    }
    state.isCopying = true;
    // The reveal covers the wait for a new link. A live link, or reduced motion, goes without it
    // and is confirmed as soon as it is copied.
    if (state.expired(state.link) && !state.reduceMotion)
        state.linkReveal = LinkReveal{state.now(), std::nullopt};
    state.changed();
    // The returned task is dropped and runs on detached. It gets the shared state, not this, and
    // so does not depend on the controller's life.
    runCopy(m_state, *state.policy);
}

QCoro::Task<void> ShareLinkController::runCopy(std::shared_ptr<State> state, MeetingSharePolicy policy)
{
    // The failure is kept and handled below, so that nothing escapes the detached task and
    // isCopying is cleared on either outcome.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> preparing = prepareLink(state, policy);
        co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        state->linkReveal.reset();
        if (isAccountMissing(failure))
            state->signInRequired = true;
        else
            state->errorMessage = linkFailureMessage(*state, failure);
    } else if (!state->link) {
        state->linkReveal.reset();
    } else if (!state->linkReveal) {
        copyLink(*state, *state->link);
    } else if (copyToPasteboard(*state, *state->link)) {
        // The address is on the pasteboard, but copied stays false until the view calls
        // finishReveal, so the confirmation does not show during the reveal.
        state->linkReveal->resolvedAt = state->now();
        if (state->owner)
            emit state->owner->revealResolved();
    } else {
        state->linkReveal.reset();
        state->errorMessage = text(kCopyFailed);
    }
    state->isCopying = false;
    state->changed();
}

QCoro::Task<void> ShareLinkController::storeLink(std::shared_ptr<State> state, MeetingShareLink link)
{
    QCoro::Task<void> storing =
        state->services.store.storeShare(state->draft.recording, state->draft.templateKey, std::move(link));
    co_await std::move(storing);
}

// Leaves a stored, live link in the state or throws. A live link is updated first; if the server
// answers 404, the link is dropped and the second block obtains another within the same click. A
// link that was missing or expired from the start goes straight to that block.
QCoro::Task<void> ShareLinkController::prepareLink(std::shared_ptr<State> state, MeetingSharePolicy policy)
{
    // Bring a live link up to date once per sheet.
    if (!state->expired(state->link) && !state->synchronized) {
        // A copy, because the state can change while the task is suspended.
        const MeetingShareLink current = *state->link;
        std::exception_ptr failure;
        try {
            auto updating = state->services.client.updateShare(current, state->draft.content, state->access);
            const std::optional<MeetingShareAccess> access = co_await std::move(updating);
            const MeetingShareLink updated = withShareAccess(current, access);
            QCoro::Task<void> storing = storeLink(state, updated);
            co_await std::move(storing);
            // Assigned only after storing, so a failed save leaves the old link in place and
            // synchronized false; the next click sends the update again.
            state->link = updated;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!shouldReplaceLink(failure, policy))
                std::rethrow_exception(failure);
            // An empty link counts as expired, which leads into the block below.
            state->link.reset();
        }
        state->changed();
    }
    if (state->expired(state->link)) {
        const std::optional<MeetingShareLink> pending = state->pending();
        // This link was published earlier but not saved. Only the save is repeated, which avoids
        // publishing a second one. An expired pending link is passed over, and setPending replaces
        // it with the newly created one.
        if (pending && !state->expired(pending)) {
            QCoro::Task<void> storing = storeLink(state, *pending);
            co_await std::move(storing);
            state->link = pending;
            state->setPending(std::nullopt);
        } else {
            auto creating = state->services.client.createShare(state->draft.content, state->access);
            const MeetingShareLink created = co_await std::move(creating);
            // Remembered beyond this sheet until it is stored.
            state->setPending(created);
            state->changed();
            QCoro::Task<void> storing = storeLink(state, created);
            co_await std::move(storing);
            state->link = created;
            // Reached only when the save worked. If storeLink throws, the pending entry stays,
            // which selects the "couldn't save" message and lets the next click retry.
            state->setPending(std::nullopt);
        }
        state->changed();
    }
    // The link can run out while it is being saved. It is then reported like a link the server no
    // longer knows, and synchronized stays false.
    if (state->expired(state->link))
        throw MeetingShareError::rejected(404);
    state->synchronized = true;
}

// The pending link is checked first: while one waits, clicking again can save it, and that advice
// matters more than the error's own text.
QString ShareLinkController::linkFailureMessage(const State& state, std::exception_ptr error)
{
    if (state.pending())
        return text(kSaveFailed);
    if (const auto shareError = shareErrorOf(error))
        return shareError->message();
    return text(kPrepareFailed);
}

bool ShareLinkController::copyToPasteboard(State& state, const MeetingShareLink& link)
{
    return state.services.pasteboard.writeItems({textPasteboardItem(link.url)}, false);
}

// Changes the state without a signal, as confirmCopy does; the caller must call changed()
// afterwards.
void ShareLinkController::copyLink(State& state, const MeetingShareLink& link)
{
    if (copyToPasteboard(state, link))
        confirmCopy(state);
    else
        state.errorMessage = text(kCopyFailed);
}

void ShareLinkController::confirmCopy(State& state)
{
    state.copied = true;
    // A second copy can leave copied true from one signal to the next; the new id still tells the
    // two confirmations apart.
    state.copyConfirmationID = QUuid::createUuid();
    // With copies at 0 s and 1 s, the first timer would otherwise end the second confirmation at
    // 1.5 s instead of 2.5 s.
    if (state.confirmationReset)
        state.confirmationReset->cancel();
    // Held weakly, so that a waiting timer does not keep the state alive.
    state.confirmationReset = state.services.scheduler.schedule(kCopyConfirmationSeconds, [weak = state.self] {
        if (const auto alive = weak.lock()) {
            alive->copied = false;
            alive->changed();
        }
    });
}

void ShareLinkController::finishReveal()
{
    State& state = *m_state;
    // Without a reveal there is nothing to confirm, so a repeated call does not restart the
    // confirmation.
    if (!state.linkReveal)
        return;
    state.linkReveal.reset();
    confirmCopy(state);
    state.changed();
}

void ShareLinkController::selectAccess(MeetingShareAccess access)
{
    State& state = *m_state;
    if (state.isCopying || access == state.access)
        return;
    const MeetingShareAccess previous = state.access;
    // The choice shows at once, before the server has agreed; the previous value goes along so
    // that a failure can restore it.
    state.access = access;
    state.copied = false;
    state.errorMessage.reset();
    // Without a live link the choice is sent with the next created one.
    if (state.expired(state.link)) {
        state.changed();
        return;
    }
    state.isCopying = true;
    state.changed();
    runAccessUpdate(m_state, *state.link, access, previous);
}

QCoro::Task<void> ShareLinkController::runAccessUpdate(std::shared_ptr<State> state, MeetingShareLink link,
                                                       MeetingShareAccess access, MeetingShareAccess previous)
{
    std::exception_ptr failure;
    try {
        auto updating = state->services.client.updateShare(link, state->draft.content, access);
        const std::optional<MeetingShareAccess> reported = co_await std::move(updating);
        // The link records the access the server reported, which need not be the one requested.
        const MeetingShareLink updated = withShareAccess(link, reported);
        QCoro::Task<void> storing = storeLink(state, updated);
        co_await std::move(storing);
        state->link = updated;
        state->synchronized = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The server may have taken the change even though the save failed. Say public became
        // authenticated and storing threw: access returns to public, and because synchronized is
        // false the next copy sends public again.
        state->synchronized = false;
        const auto shareError = shareErrorOf(failure);
        if (shareError && shareError->isRejection(404)) {
            // The link is gone, but the new choice is kept and no error is shown; it applies to
            // the next link created.
            state->link.reset();
        } else {
            state->access = previous;
            if (isAccountMissing(failure))
                state->signInRequired = true;
            else
                state->errorMessage = shareError ? shareError->message() : text(kAccessFailed);
        }
    }
    state->isCopying = false;
    state->changed();
}

QCoro::Task<void> ShareLinkController::loadPolicy()
{
    // Taken before the first suspension, because the controller may be destroyed while the request
    // runs. Nothing after this line touches this.
    const std::shared_ptr<State> state = m_state;
    std::exception_ptr failure;
    try {
        auto fetching = state->services.client.fetchPolicy();
        const MeetingSharePolicy policy = co_await std::move(fetching);
        state->services.memory->lastKnownPolicy = policy;
        state->policy = policy;
        state->access = defaultAccess(policy, state->link);
    } catch (...) {
        failure = std::current_exception();
    }
    // Policy and access keep their earlier values on failure, so a policy remembered from another
    // sheet stays in use.
    if (failure) {
        if (isAccountMissing(failure))
            state->signInRequired = true;
        else
            state->errorMessage = text(kPolicyFailed);
    }
    state->changed();
}

ShareLinkControllerFactory::ShareLinkControllerFactory(MeetingShareClient& client, MeetingShareLinkStore& store,
                                                       Pasteboard& pasteboard, ShareDelayScheduler& scheduler)
    : m_client(client), m_store(store), m_pasteboard(pasteboard), m_scheduler(scheduler)
{
}

std::unique_ptr<ShareLinkController> ShareLinkControllerFactory::create(MeetingShareDraft draft,
                                                                        bool reduceMotion) const
{
    // The controllers share one memory, which carries policy and pending links from sheet to
    // sheet. The clock is copied, so setClock affects only controllers created later. Client,
    // store, pasteboard and scheduler are held by reference and must outlive the detached tasks
    // too, not just the controller.
    return std::make_unique<ShareLinkController>(
        ShareLinkController::Services{m_client, m_store, m_pasteboard, m_memory, m_scheduler, m_now}, std::move(draft),
        reduceMotion);
}

} // namespace velm

/*
 * Tests how a chosen retention time moves through the model: a count of the recordings it would
 * delete comes first, a count of zero stores the value at once, and anything more waits for
 * confirm or cancel. Confirming stores the value and then deletes, cancelling restores the old
 * selection, and a failed count leaves the stored value alone. The count finishes later, so tests
 * call settle before they check its outcome. The expected numbers rest on the fourteen recordings
 * the fixture creates.
 */
#include "ui/settings/RetentionChoiceModel.h"

#include "ConfigurationTestSupport.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Seven days in seconds: 7 * 24 * 3600 = 604800.
constexpr double kWeek = 604800;

class RetentionChoice : public ::testing::Test {
protected:
    RetentionChoice()
    {
        // Twelve dictations aged 10 to 21 days, all past a week. With the two added below there
        // are 14 folders, of which only these 12 are due at one week.
        for (int index = 0; index < 12; ++index)
            store.add(10 + index);
        store.add(1);                              // younger than a week
        store.add(30, RecordingKindText::meeting); // meetings are never counted
    }
    // The retention pointer may be null and stays owned by the caller, who must keep it alive as
    // long as the model. load runs before the model is returned, so the selection already reflects
    // the stored value or the policy.
    std::unique_ptr<RetentionChoiceModel> makeModel(const RecordingRetention* retention,
                                                    std::optional<RetentionPolicy> policy = std::nullopt)
    {
        auto model = std::make_unique<RetentionChoiceModel>(
            RetentionChoiceModel::Dependencies{store.defaults, retention, [policy] { return policy; }});
        model->load();
        return model;
    }
    static void settle(RetentionChoiceModel& model)
    {
        // An ASSERT leaves only this helper, so after a timeout the calling test still goes on.
        ASSERT_TRUE(test::waitUntil([&] { return model.phase() != RetentionChoiceModel::Phase::counting; }));
    }
    // Returned raw, so that a missing value, which is an invalid QVariant, can be told from a
    // stored 0, which means forever.
    QVariant stored() const { return store.defaults.value(QStringLiteral("recordingRetentionDuration")); }

    test::RecordingStore store;
};

} // namespace

TEST_F(RetentionChoice, ForeverAndEmptyCountsStoreAtOnce)
{
    store.defaults.setValue(QStringLiteral("recordingRetentionDuration"), kWeek * 52);
    auto model = makeModel(store.retention.get());
    // Forever deletes nothing, so no count is needed and the value is stored before choose
    // returns.
    model->choose(0);
    EXPECT_EQ(model->phase(), RetentionChoiceModel::Phase::idle);
    EXPECT_EQ(stored().toDouble(), 0);

    model->choose(31536000);              // nothing is a year old
    EXPECT_FALSE(model->pickerEnabled()); // while the count runs
    settle(*model);
    EXPECT_EQ(model->phase(), RetentionChoiceModel::Phase::idle);
    EXPECT_EQ(stored().toDouble(), 31536000);
    EXPECT_TRUE(model->pickerEnabled());
    EXPECT_EQ(store.foldersLeft(), 14);
}

TEST_F(RetentionChoice, ShorterRetentionAsksWithTheCountAndCancelKeepsEverything)
{
    auto model = makeModel(store.retention.get());
    model->choose(kWeek);
    settle(*model);
    ASSERT_EQ(model->phase(), RetentionChoiceModel::Phase::confirming);
    EXPECT_EQ(model->pendingCount(), 12);
    EXPECT_EQ(model->confirmationText(),
              QStringLiteral("This will delete 12 recordings older than 1 week. This action cannot be undone."));
    // The picker already shows the new choice while the settings are still untouched, so cancel
    // has only the selection to put back.
    EXPECT_EQ(model->selection(), kWeek);
    EXPECT_FALSE(stored().isValid()); // not stored while the user decides

    model->cancel();
    EXPECT_EQ(model->selection(), 0);
    EXPECT_FALSE(stored().isValid());
    EXPECT_EQ(store.foldersLeft(), 14);
}

TEST_F(RetentionChoice, ContinueStoresAndDeletesTheOlderDictations)
{
    auto model = makeModel(store.retention.get());
    model->choose(kWeek);
    settle(*model);
    // Set up before confirm, so that an early signal is not missed.
    QSignalSpy deleted(model.get(), &RetentionChoiceModel::deletionFinished);
    model->confirm();
    // The value is stored by the time confirm returns; the deletion reports back later through the
    // signal.
    EXPECT_EQ(stored().toDouble(), kWeek);
    ASSERT_TRUE(deleted.wait(5000));
    EXPECT_EQ(deleted.first().first().toLongLong(), 12);
    EXPECT_EQ(store.foldersLeft(), 2); // the recent dictation and the meeting
}

TEST_F(RetentionChoice, AFailedCountChangesNothingAndSaysSo)
{
    store.defaults.setValue(QStringLiteral("recordingRetentionDuration"), 31536000.0);
    // A recordings "folder" that is a file cannot be listed.
    const QString notAFolder = store.folder.filePath(QStringLiteral("not-a-folder"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RecordingRetention unreadable(
        *store.repository, store.reader, [notAFolder] { return notAFolder; }, &store.defaults, nullptr);
    // Two ways for the count to fail: a folder that cannot be listed, and no retention object at
    // all. Neither may pass for a count of zero, which would store the new value without asking.
    const RecordingRetention* const retentions[] = {&unreadable, nullptr};
    for (const RecordingRetention* retention : retentions) {
        auto model = makeModel(retention);
        model->choose(kWeek);
        settle(*model);
        EXPECT_EQ(model->phase(), RetentionChoiceModel::Phase::idle);
        EXPECT_EQ(stored().toDouble(), 31536000);
        EXPECT_EQ(model->selection(), 31536000);
        EXPECT_FALSE(model->message().isEmpty());
        EXPECT_TRUE(model->pickerEnabled());
    }
    EXPECT_EQ(store.foldersLeft(), 14);
}

TEST_F(RetentionChoice, AnOrganisationPolicyGovernsThePicker)
{
    // No choose call is made here: loading alone selects the policy's week and starts the count.
    auto model = makeModel(store.retention.get(), RetentionPolicy{kWeek, QStringLiteral("Acme")});
    EXPECT_TRUE(model->isManaged());
    EXPECT_FALSE(model->pickerEnabled());
    EXPECT_EQ(model->selection(), kWeek);
    EXPECT_EQ(model->organizationName(), QStringLiteral("Acme"));
    // The policy's value runs through the same consent as a choice.
    settle(*model);
    EXPECT_EQ(model->phase(), RetentionChoiceModel::Phase::confirming);
    EXPECT_EQ(model->pendingCount(), 12);

    // A policy of 0 seconds does not count as managed, even with an organisation name.
    auto noPolicy = makeModel(store.retention.get(), RetentionPolicy{0, QStringLiteral("Acme")});
    EXPECT_FALSE(noPolicy->isManaged());
    EXPECT_TRUE(noPolicy->pickerEnabled());
}

TEST_F(RetentionChoice, StoredValuesOutsideTheTable)
{
    // 100000 matches none of the seven table rows, so it is added as an eighth option at the end.
    store.defaults.setValue(QStringLiteral("recordingRetentionDuration"), 100000.0);
    auto model = makeModel(store.retention.get());
    EXPECT_EQ(model->selection(), 100000);
    EXPECT_EQ(model->options().size(), 8);
    EXPECT_EQ(model->options().last().toDouble(), 100000);
    model->choose(100000); // the stored value again: nothing happens
    EXPECT_EQ(model->phase(), RetentionChoiceModel::Phase::idle);

    // Text and a negative number both read as 0, forever, the choice that deletes nothing. Loading
    // leaves the damaged value in the settings.
    for (const QVariant& damaged : {QVariant(QStringLiteral("a week")), QVariant(-5.0)}) {
        store.defaults.setValue(QStringLiteral("recordingRetentionDuration"), damaged);
        auto reread = makeModel(store.retention.get());
        EXPECT_EQ(reread->selection(), 0);
        EXPECT_EQ(stored(), damaged); // only a choice rewrites it
    }
}

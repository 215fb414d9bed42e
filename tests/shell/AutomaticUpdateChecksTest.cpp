/*
 * Runs the on/off setting of the periodic update check through a table of stored values, with new
 * defaults for each row, and then flips the switch once.
 */
#include "shell/AutomaticUpdateChecks.h"

#include "util/UserDefaults.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(AutomaticUpdateChecks, OnUnlessStoredOffAndSwitchable)
{
    struct Case {
        QVariant stored;
        bool running;
    };
    const Case cases[] = {
        {QVariant(), true},
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant(QStringLiteral("false")), false}, // as the settings file hands it back
        {QVariant(QStringLiteral("never")), true},  // unreadable: the default
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        // An invalid variant stands for a key that was never written, so nothing is stored and the
        // default, on, has to apply.
        if (row.stored.isValid())
            defaults.setValue(QString::fromLatin1(AutomaticUpdateChecks::kEnabledKey), row.stored);
        int checks = 0;
        AutomaticUpdateChecks automatic(defaults, [&checks] { ++checks; });
        EXPECT_EQ(automatic.isEnabled(), row.running);
        // 10,800,000 ms, or three hours, and the same while the checks are off.
        EXPECT_EQ(automatic.intervalMs(), 3 * 60 * 60 * 1000);
        automatic.setEnabled(!row.running);
        EXPECT_EQ(automatic.isEnabled(), !row.running);
        EXPECT_EQ(checks, 0); // nothing is checked at once
    }
}

/*
 * Checks the table that links Linux desktop file ids and window classes to bundle identifiers. It
 * is used in both directions: from names to an identifier, and as a yes or no match for a given
 * identifier.
 */
#include "platform/ApplicationIdentity.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velm;

TEST(ApplicationIdentity, MapsLinuxApplicationsToBundleIdentifiers)
{
    struct Case {
        const char* desktopFileId;
        const char* windowClass;
        // No value means that no entry fits, which is a normal answer and not an error.
        std::optional<QString> bundleIdentifier;
    };
    const Case cases[] = {
        {"firefox-esr.desktop", "", QString("org.mozilla.firefox")},
        {"", "Google-chrome", QString("com.google.Chrome")},
        {"", "google-chrome", QString("com.google.Chrome")}, // classes compare without case
        {"code", "Code", QString("com.microsoft.VSCode")},
        {"org.gnome.Nautilus", "org.gnome.Nautilus", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationIdentity::bundleIdentifier(c.desktopFileId, c.windowClass), c.bundleIdentifier)
            << c.desktopFileId << " " << c.windowClass;
}

// An identifier may be in the table without Linux names. It then matches nothing, not even names
// resembling it, and an unlisted identifier fails even with names that fit another entry.
TEST(ApplicationIdentity, EntriesWithoutLinuxTwinNeverMatch)
{
    ASSERT_NE(ApplicationIdentity::entry("com.apple.Safari"), nullptr);
    EXPECT_FALSE(ApplicationIdentity::matches("com.apple.Safari", "", ""));
    EXPECT_FALSE(ApplicationIdentity::matches("com.apple.Safari", "safari", "Safari"));
    EXPECT_TRUE(ApplicationIdentity::matches("us.zoom.xos", "", "zoom"));
    EXPECT_FALSE(ApplicationIdentity::matches("unknown.bundle", "zoom", "zoom"));
}

TEST(ApplicationIdentity, EachBundleIdentifierAndLinuxNameAppearsOnce)
{
    // Both sets span all entries, so an id repeated within one entry fails just like one shared by
    // two.
    QSet<QString> bundles, desktopIds;
    for (const ApplicationIdentityEntry& entry : ApplicationIdentity::entries()) {
        EXPECT_FALSE(bundles.contains(entry.bundleIdentifier)) << entry.bundleIdentifier.toStdString();
        bundles.insert(entry.bundleIdentifier);
        for (const QString& id : entry.desktopFileIds) {
            EXPECT_FALSE(desktopIds.contains(id)) << id.toStdString();
            desktopIds.insert(id);
        }
    }
}

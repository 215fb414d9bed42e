/*
 * Pins down the plain values behind the activation picker, without any widgets. Text is first
 * judged to be an address or not, and then reduced to the domain that is stored. Items and panel
 * rows are told apart by kind as well as text. Categories find their applications by looking up
 * each application's catalogue key in a catalogue and comparing the label found there.
 */
#include "ui/activation/ActivationCategory.h"
#include "ui/activation/ActivationItem.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(ActivationValues, WebsiteAddressTest)
{
    // Spaces around the text do not count. A "://" anywhere is enough, even beside a space, as in
    // "see ://this one". Otherwise a dot is needed and a space rules the text out: "my notes.txt"
    // fails on its space, "localhost:8080" for want of a dot. A line break inside the text does
    // not count as a space.
    const struct {
        const char* text;
        bool address;
    } cases[] = {
        {"example.com", true}, {"  example.com\t", true}, {"192.168.0.1", true},
        {"https://", true},    {"see ://this one", true}, {"://", true},
        {"two words", false},  {"slack", false},          {"my notes.txt", false},
        {"", false},           {"example.com\n", true},   {"a.b\nc", true},
        {"bücher.de", true},   {"localhost:8080", false},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(looksLikeURL(QString::fromUtf8(text)), address) << text;
}

TEST(ActivationValues, QueryDomain)
{
    const struct {
        const char* text;
        const char* domain;
    } cases[] = {
        {"HTTPS://WWW.Example.COM/", "example.com"},
        {"  example.com  ", "example.com"},
        {"example.com/docs/", "example.com/docs"},
        {"example.com//", "example.com/"},
        {"shop.www.example.com", "shop.www.example.com"},
        {"http://www.www.example.com", "www.example.com"},
        {"https://example.com:8443/path?q=1", "example.com:8443/path?q=1"},
        {"://", ""},
        {"ftp://a://b", "a://b"},
        {"Bücher.DE", "bücher.de"},
        {"www.", ""},
    };
    for (const auto& [text, domain] : cases)
        EXPECT_EQ(queryDomain(QString::fromUtf8(text)), QString::fromUtf8(domain)) << text;
}

TEST(ActivationValues, ItemsAndRowsAreToldApartByKindAndText)
{
    // The prefix keeps an application and a website with the same text from sharing an id.
    EXPECT_EQ(ActivationItem::app(QStringLiteral("x.com")).id(), QStringLiteral("app-x.com"));
    EXPECT_EQ(ActivationItem::website(QStringLiteral("x.com")).id(), QStringLiteral("site-x.com"));
    EXPECT_NE(ActivationItem::app(QStringLiteral("x")), ActivationItem::website(QStringLiteral("x")));
    const ActivationPanelRow app{ActivationPanelRow::Kind::app, QStringLiteral("mail")};
    const ActivationPanelRow category{ActivationPanelRow::Kind::category, QStringLiteral("mail")};
    EXPECT_NE(app, category);
    EXPECT_EQ(app, (ActivationPanelRow{ActivationPanelRow::Kind::app, QStringLiteral("mail")}));
}

namespace {

// Without a key, the lowercased name serves as the catalogue key, so "Zed" is looked up as "zed".
ActivationApp app(const QString& name, const QString& key = {})
{
    ActivationApp made;
    made.name = name;
    made.displayName = name;
    made.catalogueKey = key.isEmpty() ? name.toLower() : key;
    return made;
}

// Keeps order and duplicates, because the expectations below depend on both.
QStringList names(const QList<ActivationApp>& apps)
{
    QStringList list;
    for (const ActivationApp& entry : apps)
        list << entry.name;
    return list;
}

} // namespace

TEST(ActivationCategories, TableAndExpansion)
{
    const QList<ActivationCategory>& table = ActivationCategory::builtIn();
    ASSERT_EQ(table.size(), 10);
    QStringList ids;
    for (const ActivationCategory& category : table)
        ids << category.id;
    EXPECT_EQ(ids, (QStringList{"mail", "messaging", "meetings", "ai-chat", "text-editing", "coding", "terminal",
                                "browsers", "social", "design"}));
    const ActivationCategory& textEditing = *ActivationCategory::withId(QStringLiteral("text-editing"));
    EXPECT_EQ(textEditing.appInfoCategories, ActivationCategory::textEditingAppCategories());
    EXPECT_EQ(ActivationCategory::withId(QStringLiteral("ai-chat"))->sites.size(), 4);
    // An unknown id gives null, so a result may be dereferenced only for ids known to be in the
    // table.
    EXPECT_EQ(ActivationCategory::withId(QStringLiteral("unknown")), nullptr);

    // Zed appears twice to show that matching does not merge duplicates, and Unknown Tool has no
    // catalogue entry.
    const QList<ActivationApp> apps{app("Zed"), app("Slack", "com.tinyspeck.slackmacgap"), app("Gedit"),
                                    app("Unknown Tool"), app("Zed")};
    // The "slack" entry is a decoy: a lookup by name would put Slack under mail, which is expected
    // to be empty.
    const ActivationCatalogue catalogue{{"zed", "Text Editor (Code)"},
                                        {"com.tinyspeck.slackmacgap", "Messaging (Work)"},
                                        {"slack", "Email"},
                                        {"gedit", "Text Editor (Plain)"},
                                        {"not installed", "Email"}};
    const struct {
        const char* id;
        QStringList expected;
    } cases[] = {
        {"coding", {"Zed", "Zed"}},
        {"text-editing", {"Zed", "Gedit", "Zed"}},
        // Found by the catalogue key (the bundle identifier), not by the name.
        {"messaging", {"Slack"}},
        {"mail", {}},
        {"ai-chat", {}},
        {"design", {}},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(names(ActivationCategory::withId(QString::fromLatin1(id))->matchingApps(apps, catalogue)), expected)
            << id;
    // Without a catalogue no category matches anything, whatever the applications are called.
    for (const ActivationCategory& category : table)
        EXPECT_TRUE(category.matchingApps(apps, {}).isEmpty()) << category.id.toStdString();
    EXPECT_TRUE(ActivationCategory::withId(QStringLiteral("coding"))->matchingApps({}, catalogue).isEmpty());
}

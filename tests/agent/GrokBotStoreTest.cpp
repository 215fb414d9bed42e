// Grok Bot's store read from fixture folders written the way that
// application keys its entries.
#include "agent/GrokBotStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::TempDir;

// Lowercase base32 without padding, as the store's file names use it. "key" is 24 bits, which
// gives four groups of five and four bits over: n, n, s, x, and then 1001 filled up to 10010,
// which is s, so "nnsxs".
QString base32(const QByteArray& bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // The cast keeps a byte above 127 from being sign-extended over the bits already held. Old
        // bits may fall off the top, since at most 12 of the lowest are still needed.
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0)
        text += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

// A store folder in which an entry is a file named after its encoded key, holding the value under
// "value".
struct Store {
    TempDir folder;
    void put(const QString& key, const QByteArray& valueJson)
    {
        // The value is pasted in as it stands, so the caller passes finished JSON, quotes
        // included. That also lets a test write odd values.
        folder.write(base32(key.toUtf8()) + QStringLiteral(".blob"), "{\"value\":" + valueJson + "}");
    }
    void putSlot(const QString& slot) { put(QStringLiteral("sand.client.slice.client-meta.account-slot"), '"' + slot.toUtf8() + '"'); }
    // Expects the slot already percent-encoded: the slot "team/a b" is stored plainly, but appears
    // in keys as "team%2Fa%20b".
    QString account(const QString& encodedSlot) const { return QStringLiteral("sand.client.slice.account.") + encodedSlot; }
};

TEST(GrokBotStore, ReadsTheRosterOfTheSignedInAccount)
{
    Store store;
    store.putSlot(QStringLiteral("team/a b"));
    const QString prefix = store.account(QStringLiteral("team%2Fa%20b"));
    // The longest id accepted: 128 characters pass, while the row with 129 is dropped.
    const QString longId(128, u'x');
    store.put(prefix + QStringLiteral(".roster.last-roster"),
              R"({"rows":[{"id":"bot-1","name":"Notes"},{"id":"grp","isGroup":true},{"id":"hid","isHiddenFromSidebar":true},)"
              R"({"id":"nameless","name":""},{"id":"a.b"},{"id":")" + QByteArray(129, 'y') + R"("},{"id":"é"},"odd",)"
              R"({"id":")" + longId.toUtf8() + R"(","isGroup":"yes"}]})");
    store.put(prefix + QStringLiteral(".selection.last-agent"), R"({"agentId":"bot-1"})");
    // Ignored: not base32, not a .blob, another account.
    store.folder.write(QStringLiteral("NOTBASE32.blob"), R"({"value":"x"})");
    store.folder.write(base32("sand.client.slice.client-meta.account-slot") + QStringLiteral(".json"), R"({"value":"other"})");

    const GrokBotStore::Contents contents = GrokBotStore::read(store.folder.path());
    // The kept rows stay in roster order. Groups, hidden bots, ids with a dot or a non-ASCII
    // letter, and the bare string "odd" drop out. The long id stays because its isGroup is the
    // text "yes", not true. A missing or empty name becomes "Untitled bot".
    EXPECT_EQ(contents.bots, (QList<GrokBot>{{QStringLiteral("bot-1"), QStringLiteral("Notes")},
                                             {QStringLiteral("nameless"), QStringLiteral("Untitled bot")},
                                             {longId, QStringLiteral("Untitled bot")}}));
    EXPECT_EQ(contents.lastAgentID, QStringLiteral("bot-1"));
}

TEST(GrokBotStore, MissingOrOddEntriesGiveFewerResults)
{
    {
        Store store; // roster of some account, but no slot
        store.put(store.account(QStringLiteral("s")) + QStringLiteral(".roster.last-roster"), R"({"rows":[{"id":"a"}]})");
        const auto contents = GrokBotStore::read(store.folder.path());
        // Without the slot entry nothing says whose roster to read, so the one present is not
        // used.
        EXPECT_TRUE(contents.bots.isEmpty());
        EXPECT_FALSE(contents.lastAgentID);
    }
    {
        Store store; // no roster, a last agent
        store.putSlot(QStringLiteral("s"));
        store.put(store.account(QStringLiteral("s")) + QStringLiteral(".selection.last-agent"), R"({"agentId":"last_1"})");
        const auto contents = GrokBotStore::read(store.folder.path());
        EXPECT_TRUE(contents.bots.isEmpty());
        // The last agent is reported even with no roster to confirm it.
        EXPECT_EQ(contents.lastAgentID, QStringLiteral("last_1"));
    }
    {
        Store store; // a bad last agent, a broken roster file, a slot of the wrong type elsewhere
        store.putSlot(QStringLiteral("s"));
        store.folder.write(base32(store.account(QStringLiteral("s")).toUtf8() + ".roster.last-roster") +
                               QStringLiteral(".blob"),
                           "{broken");
        store.put(store.account(QStringLiteral("s")) + QStringLiteral(".selection.last-agent"), R"({"agentId":"no.dots"})");
        const auto contents = GrokBotStore::read(store.folder.path());
        EXPECT_TRUE(contents.bots.isEmpty());
        // An id with a dot is refused here just as in the roster, and the broken roster file
        // doesn't stop the read.
        EXPECT_FALSE(contents.lastAgentID);
    }
    EXPECT_TRUE(GrokBotStore::read(QStringLiteral("/nonexistent/grok")).bots.isEmpty());
    EXPECT_EQ(GrokBotStore::decodeFileName(base32("key")), QStringLiteral("key"));
    // Padding is not part of the encoding, so the "=" makes the whole name invalid.
    EXPECT_FALSE(GrokBotStore::decodeFileName(QStringLiteral("mv4x=")));
    // Valid base32, but the decoded bytes are not UTF-8, so there is no key to return.
    EXPECT_FALSE(GrokBotStore::decodeFileName(base32("\xff\xfe")));
}

} // namespace
} // namespace velm

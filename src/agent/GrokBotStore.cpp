/*
 * Reads a folder of base32-named JSON files as a key-value store and picks out the bots of the
 * current account. read() first indexes the files by decoded key, then looks up the account slot,
 * whose value forms the prefix of the roster and selection keys. Each lookup opens just the file
 * it needs. Missing or malformed entries leave their part of the result empty, so callers cannot
 * tell a missing store from an account with no bots.
 */
#include "agent/GrokBotStore.h"

#include "util/FileUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

#include <cstring>

namespace velm {

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

std::optional<QJsonValue> storeValue(const QHash<QString, QString>& index, const QString& folder, const QString& key)
{
    const auto file = index.constFind(key);
    if (file == index.constEnd())
        return std::nullopt;
    try {
        // Text that is not valid JSON gives a null document, which fails the object check below.
        // An exception from reading the file ends as no value too.
        const QJsonDocument document =
            QJsonDocument::fromJson(readFileContents(QDir(folder).filePath(*file), GrokBotStore::kEntrySizeLimit));
        if (!document.isObject() || !document.object().contains(QLatin1String("value")))
            return std::nullopt;
        return document.object().value(QLatin1String("value"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString GrokBotStore::defaultFolder()
{
    return QDir::homePath() + QStringLiteral("/.config/Grok Bot/sand-client-persistence");
}

// Each character adds 5 bits and each full 8 leave as a byte. "mfrgg" is 12, 5, 17, 6, 6: 25 bits
// that give "abc" and one spare bit, which is dropped unchecked.
std::optional<QString> GrokBotStore::decodeFileName(const QString& name)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar character : name) {
        // NUL is excluded because strchr() would match the alphabet's terminator and yield the
        // index 32.
        const char* found = character.unicode() < 128 && character.unicode() != 0
                                ? std::strchr(kAlphabet, char(character.unicode()))
                                : nullptr;
        if (!found)
            return std::nullopt;
        // Old bits run off the top of the buffer harmlessly: at most 12 are pending at a time.
        buffer = (buffer << 5) | quint32(found - kAlphabet);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xff));
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString key = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return key;
}

bool GrokBotStore::isValidIdentifier(const QString& id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    // Compared as ASCII ranges, since QChar's own letter test would also accept letters of other
    // scripts. MeetingHandOff puts such an id into a link without encoding it.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    });
}

std::optional<GrokBot> GrokBotStore::botFromRow(const QJsonValue& value)
{
    // A value that is not an object becomes an empty one and is turned down by the id check.
    const QJsonObject row = value.toObject();
    // Only a JSON true excludes the row; a missing field or the string "true" does not.
    if (row.value(QLatin1String("isHiddenFromSidebar")) == QJsonValue(true) || row.value(QLatin1String("isGroup")) == QJsonValue(true))
        return std::nullopt;
    const QJsonValue id = row.value(QLatin1String("id"));
    if (!id.isString() || !isValidIdentifier(id.toString()))
        return std::nullopt;
    const QString name = row.value(QLatin1String("name")).toString();
    return GrokBot{id.toString(),
                   name.isEmpty() ? QCoreApplication::translate(
                                         "GrokBotStore", "Untitled bot",
                                         "Context: meetings.settings.main; Name shown for a Grok Bot that has no name, in the bot chooser.") : name};
}

GrokBotStore::Contents GrokBotStore::read(const QString& folder)
{
    Contents contents;
    QHash<QString, QString> index;
    for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (!file.endsWith(QLatin1String(".blob")))
            continue;
        // Names that differ only in spare bits, such as "mfrgg" and "mfrgh", decode to the same
        // key; the first in name order wins.
        if (const auto key = decodeFileName(file.chopped(5)); key && !index.contains(*key))
            index.insert(*key, file);
    }
    // Without a slot no account key can be formed, so the result stays empty.
    const auto slot = storeValue(index, folder, QStringLiteral("sand.client.slice.client-meta.account-slot"));
    if (!slot || !slot->isString())
        return contents;
    // The slot is percent-encoded as one key segment: "a b/c" becomes "a%20b%2Fc". The characters
    // in the second argument stay as they are.
    const QString prefix = QStringLiteral("sand.client.slice.account.") +
                           QString::fromLatin1(QUrl::toPercentEncoding(slot->toString(), "!~*'()"));
    if (const auto roster = storeValue(index, folder, prefix + QStringLiteral(".roster.last-roster"))) {
        const QJsonValue rows = roster->toObject().value(QLatin1String("rows"));
        // A row of another shape is skipped on its own.
        for (const QJsonValue& row : rows.toArray())
            if (const auto bot = botFromRow(row))
                contents.bots << *bot;
    }
    // Read independently of the roster, so the last agent may be an id that is not among the bots.
    if (const auto last = storeValue(index, folder, prefix + QStringLiteral(".selection.last-agent"))) {
        const QJsonValue agent = last->toObject().value(QLatin1String("agentId"));
        if (agent.isString() && isValidIdentifier(agent.toString()))
            contents.lastAgentID = agent.toString();
    }
    return contents;
}

} // namespace velm

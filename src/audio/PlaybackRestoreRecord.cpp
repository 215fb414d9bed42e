/*
 * Keeps the volume and mute state of outputs in a small JSON file, so that they can be read back
 * later. No copy stays in memory: add and remove read the whole list through entries, change it
 * and write it back, so calls that change the record must come one at a time. Entries are checked
 * on reading, and one bad entry does not discard the others. With an empty path nothing is stored.
 */
#include "audio/PlaybackRestoreRecord.h"

#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace velm {
namespace {

// A few outputs at most; anything larger was not written by us.
constexpr qint64 kMaxFileBytes = 64 * 1024;
// An entry with more channels is rejected whole, not cut to this size.
constexpr qsizetype kMaxChannels = 32;
// Far above any volume a server accepts (PulseAudio's maximum is about 0x7fffffff / 2).
constexpr double kMaxChannelVolume = 0x7fffffff;

// Accepts an entry completely or not at all, so a level never comes back with some of its channels
// missing.
std::optional<SavedOutputLevel> parseEntry(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("output"));
    const QJsonValue volumes = object.value(QStringLiteral("channelVolumes"));
    const QJsonValue muted = object.value(QStringLiteral("muted"));
    if (!name.isString() || name.toString().isEmpty() || !volumes.isArray() || !muted.isBool())
        return std::nullopt;
    const QJsonArray channels = volumes.toArray();
    if (channels.isEmpty() || channels.size() > kMaxChannels)
        return std::nullopt;
    SavedOutputLevel level{name.toString(), {}, muted.toBool()};
    for (const QJsonValue& channel : channels) {
        // JSON numbers arrive as doubles. Only whole values from 0 to kMaxChannelVolume pass,
        // which keeps the cast to uint32_t below exact: 65536 is taken, 0.5 and -1 are not.
        const double volume = channel.toDouble(-1);
        if (!channel.isDouble() || volume < 0 || volume > kMaxChannelVolume || volume != std::floor(volume))
            return std::nullopt;
        level.channelVolumes.push_back(uint32_t(volume));
    }
    return level;
}

} // namespace

PlaybackRestoreRecord::PlaybackRestoreRecord(QString path) : m_path(std::move(path)) {}

std::vector<SavedOutputLevel> PlaybackRestoreRecord::entries() const
{
    std::vector<SavedOutputLevel> result;
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return result;
    QByteArray contents;
    try {
        contents = readFileContents(m_path, kMaxFileBytes);
    } catch (const std::exception& error) {
        logMessage(QStringLiteral("[PlaybackSuppression] the saved output volumes cannot be read: %1")
                       .arg(QString::fromUtf8(error.what())));
        return result;
    }
    // Contents that do not parse, or that lack the array, turn into an empty list here and so give
    // no entries.
    const QJsonArray outputs = QJsonDocument::fromJson(contents).object().value(QStringLiteral("outputs")).toArray();
    for (const QJsonValue& value : outputs) {
        auto level = parseEntry(value);
        // The first entry for an output wins; a later one with the same name is skipped and logged
        // like a malformed one.
        const bool duplicate = level && std::any_of(result.begin(), result.end(), [&](const SavedOutputLevel& known) {
                                   return known.outputName == level->outputName;
                               });
        if (level && !duplicate)
            result.push_back(std::move(*level));
        else
            logMessage("[PlaybackSuppression] skipped an unreadable saved output volume");
    }
    return result;
}

bool PlaybackRestoreRecord::add(const SavedOutputLevel& level)
{
    // With no path there is nothing to save, and that counts as success; false is left for a
    // failed write.
    if (m_path.isEmpty())
        return true;
    std::vector<SavedOutputLevel> known = entries();
    const bool recorded = std::any_of(known.begin(), known.end(), [&](const SavedOutputLevel& entry) {
        return entry.outputName == level.outputName;
    });
    // A level already recorded is kept, even if the new one differs, until remove or clear drops
    // it.
    if (recorded)
        return true;
    known.push_back(level);
    return write(known);
}

void PlaybackRestoreRecord::remove(const QString& outputName)
{
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return;
    std::vector<SavedOutputLevel> known = entries();
    std::erase_if(known, [&](const SavedOutputLevel& entry) { return entry.outputName == outputName; });
    // The file goes away with its last entry instead of staying behind with an empty list.
    if (known.empty())
        clear();
    else
        write(known);
}

void PlaybackRestoreRecord::clear()
{
    if (!m_path.isEmpty() && QFile::exists(m_path))
        removeItemLogged(m_path);
}

// Replaces the whole list. The keys and value types must match what parseEntry demands, or the
// entries are skipped at the next read.
bool PlaybackRestoreRecord::write(const std::vector<SavedOutputLevel>& entries)
{
    QJsonArray outputs;
    for (const SavedOutputLevel& level : entries) {
        QJsonArray channels;
        for (uint32_t volume : level.channelVolumes)
            channels.append(double(volume));
        outputs.append(QJsonObject{{QStringLiteral("output"), level.outputName},
                                   {QStringLiteral("channelVolumes"), channels},
                                   {QStringLiteral("muted"), level.muted}});
    }
    try {
        writeFileAtomically(m_path, QJsonDocument(QJsonObject{{QStringLiteral("outputs"), outputs}}).toJson());
        return true;
    } catch (const std::exception& error) {
        logMessage(QStringLiteral("[PlaybackSuppression] the output volume to restore cannot be saved: %1")
                       .arg(QString::fromUtf8(error.what())));
        return false;
    }
}

} // namespace velm

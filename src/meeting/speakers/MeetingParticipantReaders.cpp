#include "meeting/speakers/MeetingParticipantReaders.h"

#include "cloud/CalendarEvent.h"

#include <QMap>

#include <array>
#include <functional>

namespace velm::MeetingParticipantReaders {
namespace {

void flatten(const MeetingAXNode& node, QList<const MeetingAXNode*>& out)
{
    out.append(&node);
    for (const MeetingAXNode& child : node.children)
        flatten(child, out);
}

QList<const MeetingAXNode*> flattened(const MeetingAXNode& node)
{
    QList<const MeetingAXNode*> nodes;
    flatten(node, nodes);
    return nodes;
}

QStringList displayTexts(const MeetingAXNode& node)
{
    QStringList texts;
    for (const QString* text : {&node.value, &node.title, &node.description}) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            texts << trimmed;
    }
    return texts;
}

QStringList labelTexts(const MeetingAXNode& node)
{
    if (node.role == QLatin1String("AXStaticText") || node.role == QLatin1String("AXTextArea") ||
        node.role == QLatin1String("AXTextField"))
        return {};
    QStringList texts;
    if (!node.description.isEmpty())
        texts << node.description;
    if (!node.title.isEmpty())
        texts << node.title;
    return texts;
}

bool hasClassEndingWith(const MeetingAXNode& node, QLatin1String suffix)
{
    for (const QString& name : node.classes)
        if (name.endsWith(suffix))
            return true;
    return false;
}

bool hasClassStartingWith(const MeetingAXNode& node, QLatin1String prefix)
{
    for (const QString& name : node.classes)
        if (name.startsWith(prefix))
            return true;
    return false;
}

/// The length of a trailing speaking marker of `text`, 0 when none.
qsizetype speakingSuffixLength(const QString& text)
{
    static const std::array<QLatin1String, 3> suffixes{QLatin1String(" is speaking"), QLatin1String(", speaking"),
                                                       QLatin1String(", active speaker")};
    const QString lowered = text.toLower();
    for (const QLatin1String& suffix : suffixes)
        if (lowered.endsWith(suffix))
            return suffix.size();
    return 0;
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == QLatin1Char(' ') || text.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    return text.mid(begin, end - begin);
}

QStringList teamsParts(const QString& label, bool lowered)
{
    QStringList parts;
    for (const QString& part : label.split(QLatin1Char(','))) {
        const QString trimmed = trimmedSpacesAndTabs(part);
        parts << (lowered ? trimmed.toLower() : trimmed);
    }
    return parts;
}

/// The name run of a Teams label: from the first part that is not a status
/// part up to the next status part.
std::optional<QString> teamsName(const QString& label)
{
    const auto isStatus = [](const QString& part) {
        const QString p = part.toLower();
        return p == QLatin1String("muted") || p == QLatin1String("unmuted") || p == QLatin1String("myself video") ||
               p == QLatin1String("video") || p.startsWith(QLatin1String("video is ")) ||
               p.contains(QLatin1String("context menu"));
    };
    const QStringList parts = teamsParts(label, false);
    QStringList run;
    for (const QString& part : parts) {
        if (isStatus(part)) {
            if (!run.isEmpty())
                break;
            continue;
        }
        run << part;
    }
    if (run.isEmpty())
        return std::nullopt;
    return run.join(QStringLiteral(", "));
}

struct TeamsTile {
    MeetingParticipant participant;
    bool isLocalUser = false;
};

std::optional<TeamsTile> teamsTileLabel(const QString& label, const QString& role)
{
    const QStringList parts = teamsParts(label, true);
    bool qualifies = false;
    for (const QString& part : parts)
        qualifies = qualifies || part == QLatin1String("muted") || part == QLatin1String("unmuted") ||
                    part == QLatin1String("myself video") || part.startsWith(QLatin1String("video is ")) ||
                    (role == QLatin1String("AXMenuItem") && part == QLatin1String("context menu is available"));
    if (!qualifies)
        return std::nullopt;
    const auto raw = teamsName(label);
    const auto name = raw ? cleanParticipantName(*raw) : std::nullopt;
    if (!name)
        return std::nullopt;
    return TeamsTile{{*name, parts.contains(QStringLiteral("muted")), false},
                     parts.contains(QStringLiteral("myself video"))};
}

std::optional<QString> teamsProfileName(const MeetingAXNode& button)
{
    const auto nodes = flattened(button);
    for (const MeetingAXNode* node : nodes) {
        if (node->role != QLatin1String("AXImage"))
            continue;
        const QString description = trimmedSpacesAndTabs(node->description);
        if (!description.toLower().startsWith(QLatin1String("profile picture of ")))
            continue;
        QString rest = description.mid(19);
        if (rest.endsWith(QLatin1Char('.')))
            rest.chop(1);
        if (auto name = cleanParticipantName(rest))
            return name;
    }
    for (const MeetingAXNode* node : nodes)
        if (node->role == QLatin1String("AXStaticText"))
            for (const QString& text : displayTexts(*node))
                if (auto name = cleanParticipantName(text))
                    return name;
    return std::nullopt;
}

struct RosterItem {
    MeetingParticipant participant;
    bool isLocalUser = false;
    bool isCandidate = false;
};

std::optional<RosterItem> teamsRosterItem(const MeetingAXNode& item, bool insideMenu)
{
    const QString label = item.description.isEmpty() ? item.title : item.description;
    QString working = trimmedSpacesAndTabs(label);
    if (working.endsWith(QLatin1String(" More options")))
        working.chop(13);
    const auto nodes = flattened(item);
    bool marked = false;
    for (const MeetingAXNode* node : nodes)
        marked = marked || hasClassStartingWith(*node, QLatin1String("bkg_"));
    const QString name = teamsName(working).value_or(working);
    bool confirmed = false;
    bool speaking = false;
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        if (nodes[i]->role == QLatin1String("AXStaticText") && displayTexts(*nodes[i]).contains(name))
            confirmed = true;
        if (nodes[i]->hasClass(QStringLiteral("vdi-frame-occlusion")))
            speaking = true;
    }
    if ((confirmed && insideMenu && !marked) || (!confirmed && !marked))
        return std::nullopt;
    const MeetingAXNode* reached = &item;
    while (reached->children.size() == 1)
        reached = &reached->children.first();
    const bool candidate = reached->children.size() < 4;
    if (auto tile = teamsTileLabel(label, QStringLiteral("AXMenuItem"))) {
        tile->participant.isActiveSpeaker = speaking;
        return RosterItem{tile->participant, tile->isLocalUser, candidate};
    }
    if (working.contains(QLatin1Char(',')) && !confirmed)
        return std::nullopt;
    const auto cleaned = cleanParticipantName(name);
    if (!cleaned)
        return std::nullopt;
    return RosterItem{{*cleaned, false, speaking}, false, candidate};
}

std::optional<MeetingParticipant> zoomWebTile(const MeetingAXNode& tile)
{
    const auto tileNodes = flattened(tile);
    QList<const MeetingAXNode*> candidates;
    for (const MeetingAXNode* node : tileNodes)
        if (node->hasClass(QStringLiteral("video-avatar__avatar-footer"))) {
            candidates = flattened(*node);
            break;
        }
    candidates += tileNodes;
    for (const MeetingAXNode* node : candidates) {
        if (node->role != QLatin1String("AXStaticText"))
            continue;
        for (const QString& text : displayTexts(*node))
            if (auto name = cleanParticipantName(text))
                return MeetingParticipant{*name, false,
                                          hasClassEndingWith(tile, QLatin1String("__video-frame--active"))};
    }
    return std::nullopt;
}

void meetFallbackTexts(const MeetingAXNode& node, QStringList& out)
{
    if (node.role == QLatin1String("AXButton") || node.role == QLatin1String("AXMenuButton") ||
        node.role == QLatin1String("AXCheckBox") || node.role == QLatin1String("AXSlider"))
        return;
    if (node.role == QLatin1String("AXStaticText") ||
        (node.role == QLatin1String("AXGroup") && node.children.isEmpty()))
        out += displayTexts(node);
    for (const MeetingAXNode& child : node.children)
        meetFallbackTexts(child, out);
}

std::optional<MeetingParticipant> meetTile(const MeetingAXNode& tile)
{
    const auto nodes = flattened(tile);
    QStringList optionsNames;
    QStringList speakingNames;
    bool speakingClass = false;
    for (const MeetingAXNode* node : nodes) {
        for (const QString& text : displayTexts(*node))
            if (text.startsWith(QLatin1String("More options for ")))
                if (auto name = cleanParticipantName(text.mid(17)))
                    optionsNames << *name;
        for (const QString& text : labelTexts(*node))
            if (const qsizetype cut = speakingSuffixLength(text); cut > 0)
                if (auto name = cleanParticipantName(text.left(text.size() - cut)))
                    speakingNames << *name;
        speakingClass = speakingClass || node->hasClass(QStringLiteral("kssMZb"));
    }
    std::optional<QString> name;
    if (!optionsNames.isEmpty())
        name = optionsNames.first();
    else if (!speakingNames.isEmpty())
        name = speakingNames.first();
    else
        for (const MeetingAXNode& child : tile.children) {
            QStringList texts;
            meetFallbackTexts(child, texts);
            for (const QString& text : texts)
                if ((name = cleanParticipantName(text)))
                    break;
            if (name)
                break;
        }
    if (!name)
        return std::nullopt;
    return MeetingParticipant{*name, false, speakingClass || speakingNames.contains(*name)};
}

std::optional<MeetingParticipant> slackTile(const MeetingAXNode& tile)
{
    const QString& description = tile.description;
    if (!description.startsWith(QLatin1String("View ")))
        return std::nullopt;
    qsizetype suffix = 0;
    if (description.endsWith(QLatin1String("'s profile")))
        suffix = 10;
    else if (description.endsWith(QString::fromUtf8("\xE2\x80\x99s profile")))
        suffix = 10;
    if (suffix == 0 || description.size() < 5 + suffix)
        return std::nullopt;
    const auto name = cleanParticipantName(description.mid(5, description.size() - 5 - suffix));
    if (!name)
        return std::nullopt;
    MeetingParticipant participant{*name, false, false};
    for (const MeetingAXNode* node : flattened(tile)) {
        participant.isMuted =
            participant.isMuted || node->hasClass(QStringLiteral("p-huddle_peer_tile__name_overlay--muted"));
        participant.isActiveSpeaker = participant.isActiveSpeaker ||
                                      node->hasClass(QStringLiteral("p-huddle_peer_tile__overlay--active_speaker"));
    }
    return participant;
}

class RosterWalk {
public:
    explicit RosterWalk(MeetingApp app) : m_app(app) {}

    void merge(const QString& rawName, bool muted, bool speaking)
    {
        const auto name = cleanParticipantName(rawName);
        if (!name)
            return;
        const QString key = normalizedPersonName(*name);
        auto found = m_roster.find(key);
        if (found != m_roster.end()) {
            found->isMuted = found->isMuted && muted;
            found->isActiveSpeaker = found->isActiveSpeaker || speaking;
        } else {
            m_roster.insert(key, MeetingParticipant{key, muted, speaking});
        }
    }
    void merge(const MeetingParticipant& participant)
    {
        merge(participant.name, participant.isMuted, participant.isActiveSpeaker);
    }

    void visit(const MeetingAXNode& node, int menuDepth)
    {
        if (node.hasClass(QStringLiteral("offscreen")))
            return;
        switch (m_app) {
        case MeetingApp::zoom:
            if (node.roleDescription.toLower() == QLatin1String("video render")) {
                if (auto participant = MeetingParticipant::fromAccessibilityDescription(node.description))
                    merge(*participant);
                return;
            }
            if (hasClassEndingWith(node, QLatin1String("__video-frame"))) {
                if (auto participant = zoomWebTile(node))
                    merge(*participant);
                return;
            }
            break;
        case MeetingApp::meet:
            if (node.hasClass(QStringLiteral("oZRSLe"))) {
                if (auto participant = meetTile(node))
                    merge(*participant);
                return;
            }
            textStep(node);
            break;
        case MeetingApp::slack:
            if (node.hasClass(QStringLiteral("p-huddle_peer_tile"))) {
                if (auto participant = slackTile(node))
                    merge(*participant);
                return;
            }
            break;
        case MeetingApp::teams:
            if (node.role == QLatin1String("AXMenuItem")) {
                if (auto item = teamsRosterItem(node, menuDepth > 0)) {
                    merge(item->participant);
                    if (item->isLocalUser)
                        m_localName = item->participant.name;
                    if (item->isCandidate)
                        m_localCandidates << item->participant.name;
                    return;
                }
            }
            if (node.role == QLatin1String("AXButton")) {
                const QString label = (node.description.isEmpty() ? node.title : node.description).toLower();
                if (label == QLatin1String("leave") || label.startsWith(QLatin1String("leave (")))
                    m_sawLeave = true;
                if (label.startsWith(QLatin1String("your profile")) && !m_profileName)
                    m_profileName = teamsProfileName(node);
            }
            textStep(node);
            break;
        }
        const int childDepth = menuDepth + (m_app == MeetingApp::teams && node.role == QLatin1String("AXMenu") ? 1 : 0);
        for (const MeetingAXNode& child : node.children)
            visit(child, childDepth);
    }

    Roster finish()
    {
        std::optional<QString> local;
        if (m_localName) {
            local = m_localName;
        } else {
            QStringList distinct = m_localCandidates;
            distinct.removeDuplicates();
            if (m_roster.size() >= 2 && distinct.size() == 1)
                local = distinct.first();
            else if (m_sawLeave)
                local = m_profileName;
        }
        if (local) {
            if (m_selfSpeaking)
                merge(*local, false, true);
            else if (m_roster.isEmpty())
                merge(*local, false, false);
        }
        Roster roster;
        roster.participants = m_roster.values(); // QMap keeps its keys sorted
        if (m_app == MeetingApp::teams && local)
            roster.localUserName = normalizedPersonName(*local);
        return roster;
    }

private:
    void textStep(const MeetingAXNode& node)
    {
        for (const QString& text : labelTexts(node)) {
            if (m_app == MeetingApp::teams && text.toLower().startsWith(QLatin1String("you are speaking"))) {
                m_selfSpeaking = true;
                continue;
            }
            if (const qsizetype cut = speakingSuffixLength(text); cut > 0) {
                const QString rest = text.left(text.size() - cut);
                if (cleanParticipantName(rest)) {
                    merge(rest, false, true);
                    continue;
                }
            }
            if (m_app == MeetingApp::teams)
                if (auto tile = teamsTileLabel(text, node.role)) {
                    merge(tile->participant.name, tile->participant.isMuted, false);
                    if (tile->isLocalUser)
                        m_localName = tile->participant.name;
                }
        }
    }

    MeetingApp m_app;
    QMap<QString, MeetingParticipant> m_roster;
    std::optional<QString> m_localName;
    QStringList m_localCandidates;
    bool m_sawLeave = false;
    std::optional<QString> m_profileName;
    bool m_selfSpeaking = false;
};

} // namespace

Roster readParticipants(const QList<MeetingAXNode>& roots, MeetingApp app)
{
    RosterWalk walk(app);
    for (const MeetingAXNode& root : roots)
        walk.visit(root, 0);
    return walk.finish();
}

std::optional<QString> zoomLocalUserName(const QList<MeetingAXNode>& roots)
{
    static const QLatin1String suffix(", profile options");
    for (const MeetingAXNode& root : roots)
        for (const MeetingAXNode* node : flattened(root))
            if ((node->role == QLatin1String("AXPopUpButton") || node->role == QLatin1String("AXButton")) &&
                node->description.endsWith(suffix))
                if (auto name = cleanParticipantName(node->description.chopped(suffix.size())))
                    return name;
    return std::nullopt;
}

} // namespace velm::MeetingParticipantReaders

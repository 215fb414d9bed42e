/*
 * Turns captures and their node trees into JSON and back, and compares them. Encoding and decoding
 * recurse through the children, and decoding is all or nothing: a single bad value deep in a tree
 * returns nullopt through each ancestor up to the whole capture. Optional members are written only
 * when set and stay unset when their key is missing, so "not recorded" remains distinct from
 * false, zero or an empty list. The small readers at the top assign their output only on success.
 */
#include "meeting/speakers/MeetingAXCapture.h"

#include "util/JsonMembers.h"

#include <QJsonArray>

namespace velm {
namespace {

QJsonArray textArray(const QStringList& texts)
{
    return QJsonArray::fromStringList(texts);
}

// One item that is not a string rejects the whole array, while an empty array is accepted. Texts
// are gathered in a local list, so out keeps its old content on failure.
bool readTextArray(const QJsonObject& object, const char* key, QStringList& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return false;
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return false;
        texts << item.toString();
    }
    out = texts;
    return true;
}

bool readInt(const QJsonObject& object, const char* key, int& out)
{
    double number = 0;
    // Accepts whole numbers only: 12.0 survives the trip through qint64 unchanged, but 12.5
    // becomes 12 and no longer matches.
    if (!readNumber(object, key, number) || number != double(qint64(number)))
        return false;
    out = int(number);
    return true;
}

bool readDate(const QJsonObject& object, const char* key, QDateTime& out)
{
    QString text;
    if (!readText(object, key, text))
        return false;
    // An offset in the text is honoured and then converted: 12:00:00.000+02:00 is stored as
    // 10:00:00.000 UTC. Text without an offset is taken by Qt as local time.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return false;
    out = date.toUTC();
    return true;
}

// Writing in UTC lets a stored capture name the same instant when it is read in another time zone.
QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Order matters for children, classes and failedAttributes. An unset readFailed differs from one
// set to false. A field added to the struct has to be added here by hand.
bool MeetingAXNode::operator==(const MeetingAXNode& other) const
{
    if (role != other.role || roleDescription != other.roleDescription || title != other.title ||
        value != other.value || description != other.description || classes != other.classes ||
        readFailed != other.readFailed || failedAttributes != other.failedAttributes ||
        children.size() != other.children.size())
        return false;
    // The sizes were found equal above, so one index is valid in both lists. Each comparison
    // recurses into the subtree.
    for (qsizetype i = 0; i < children.size(); ++i)
        if (!(children[i] == other.children[i]))
            return false;
    return true;
}

// Includes both timestamps and the process, so two captures of an unchanged window taken at
// different times are unequal.
bool MeetingAXCapture::operator==(const MeetingAXCapture& other) const
{
    if (roots.size() != other.roots.size())
        return false;
    for (qsizetype i = 0; i < roots.size(); ++i)
        if (!(roots[i] == other.roots[i]))
            return false;
    return app == other.app && bundleID == other.bundleID && processID == other.processID &&
           startedAt == other.startedAt && finishedAt == other.finishedAt && nodesRead == other.nodesRead &&
           readErrors == other.readErrors && truncated == other.truncated &&
           speakerReadErrors == other.speakerReadErrors && speakerTruncated == other.speakerTruncated &&
           windowDiscovery == other.windowDiscovery;
}

bool MeetingAXNode::containsWebArea() const
{
    if (role == QLatin1String("AXWebArea"))
        return true;
    for (const MeetingAXNode& child : children)
        if (child.containsWebArea())
            return true;
    return false;
}

// Empty texts and lists are written too, because fromJson needs their keys to be there. The
// recursion goes as deep as the tree.
QJsonObject MeetingAXNode::toJson() const
{
    QJsonArray childArray;
    for (const MeetingAXNode& child : children)
        childArray.append(child.toJson());
    QJsonObject object{{QStringLiteral("role"), role},
                       {QStringLiteral("roleDescription"), roleDescription},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("classes"), textArray(classes)},
                       {QStringLiteral("children"), childArray}};
    // Left out when unset, which fromJson turns back into an unset member.
    if (readFailed)
        object.insert(QStringLiteral("readFailed"), *readFailed);
    if (failedAttributes)
        object.insert(QStringLiteral("failedAttributes"), textArray(*failedAttributes));
    return object;
}

// Decodes the node's own texts first, then its children by calling itself. A node is returned only
// when its whole subtree decoded.
std::optional<MeetingAXNode> MeetingAXNode::fromJson(const QJsonObject& object)
{
    MeetingAXNode node;
    if (!readText(object, "role", node.role) || !readText(object, "roleDescription", node.roleDescription) ||
        !readText(object, "title", node.title) || !readText(object, "value", node.value) ||
        !readText(object, "description", node.description) || !readTextArray(object, "classes", node.classes))
        return std::nullopt;
    const QJsonValue children = object.value(QLatin1String("children"));
    if (!children.isArray())
        return std::nullopt;
    for (const QJsonValue& child : children.toArray()) {
        // A child that is not an object is treated like one that failed to decode; dropping it
        // instead would silently change the tree.
        auto decoded = child.isObject() ? fromJson(child.toObject()) : std::nullopt;
        if (!decoded)
            return std::nullopt;
        node.children.append(std::move(*decoded));
    }
    // A missing key is fine, but a key with a value of the wrong type rejects the node.
    if (object.contains(QLatin1String("readFailed"))) {
        bool failed = false;
        if (!readBool(object, "readFailed", failed))
            return std::nullopt;
        node.readFailed = failed;
    }
    if (object.contains(QLatin1String("failedAttributes"))) {
        QStringList failed;
        if (!readTextArray(object, "failedAttributes", failed))
            return std::nullopt;
        node.failedAttributes = failed;
    }
    return node;
}

// All ten keys are written unconditionally and all ten are required by fromJson. A new key that is
// made required there would stop records stored earlier from decoding.
QJsonObject MeetingAXWindowDiscovery::toJson() const
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("role"), role},
                       {QStringLiteral("visited"), visited},
                       {QStringLiteral("peerTiles"), peerTiles},
                       {QStringLiteral("readErrors"), readErrors},
                       {QStringLiteral("classAttributeUnavailable"), classAttributeUnavailable},
                       {QStringLiteral("limited"), limited},
                       {QStringLiteral("webHosts"), textArray(webHosts)},
                       {QStringLiteral("huddleClasses"), textArray(huddleClasses)},
                       {QStringLiteral("huddleControls"), textArray(huddleControls)}};
}

std::optional<MeetingAXWindowDiscovery> MeetingAXWindowDiscovery::fromJson(const QJsonObject& object)
{
    MeetingAXWindowDiscovery record;
    if (!readText(object, "title", record.title) || !readText(object, "role", record.role) ||
        !readInt(object, "visited", record.visited) || !readInt(object, "peerTiles", record.peerTiles) ||
        !readInt(object, "readErrors", record.readErrors) ||
        !readInt(object, "classAttributeUnavailable", record.classAttributeUnavailable) ||
        !readBool(object, "limited", record.limited) || !readTextArray(object, "webHosts", record.webHosts) ||
        !readTextArray(object, "huddleClasses", record.huddleClasses) ||
        !readTextArray(object, "huddleControls", record.huddleControls))
        return std::nullopt;
    return record;
}

QDateTime MeetingAXCapture::midpoint() const
{
    // Half the span is added to the start, in whole milliseconds: a capture of 1001 ms has its
    // midpoint at 500 ms. With equal start and finish it is the start itself.
    return startedAt.addMSecs(startedAt.msecsTo(finishedAt) / 2);
}

QJsonObject MeetingAXCapture::toJson() const
{
    QJsonArray rootArray;
    for (const MeetingAXNode& root : roots)
        rootArray.append(root.toJson());
    // The application is stored by its raw value, which fromJson maps back. Changing a raw value
    // would make captures already stored under it unreadable.
    QJsonObject object{{QStringLiteral("app"), meetingAppRawValue(app)},
                       {QStringLiteral("bundleID"), bundleID},
                       {QStringLiteral("processID"), processID},
                       {QStringLiteral("startedAt"), dateText(startedAt)},
                       {QStringLiteral("finishedAt"), dateText(finishedAt)},
                       {QStringLiteral("roots"), rootArray},
                       {QStringLiteral("nodesRead"), nodesRead},
                       {QStringLiteral("readErrors"), readErrors},
                       {QStringLiteral("truncated"), truncated}};
    // A zero has to be written as well. With readErrors 3 and speakerReadErrors 0, speakerErrors()
    // gives 0; without the key the decoded capture would fall back to 3.
    if (speakerReadErrors)
        object.insert(QStringLiteral("speakerReadErrors"), *speakerReadErrors);
    if (speakerTruncated)
        object.insert(QStringLiteral("speakerTruncated"), *speakerTruncated);
    // A search that saw no windows is written as an empty array, which differs from a capture that
    // has no search at all.
    if (windowDiscovery) {
        QJsonArray records;
        for (const MeetingAXWindowDiscovery& record : *windowDiscovery)
            records.append(record.toJson());
        object.insert(QStringLiteral("windowDiscovery"), records);
    }
    return object;
}

// Checks the plain members, then the application name, the roots and last the optional members,
// returning at the first that does not fit.
std::optional<MeetingAXCapture> MeetingAXCapture::fromJson(const QJsonObject& object)
{
    MeetingAXCapture capture;
    QString app;
    int processID = 0;
    if (!readText(object, "app", app) || !readText(object, "bundleID", capture.bundleID) ||
        !readInt(object, "processID", processID) || !readDate(object, "startedAt", capture.startedAt) ||
        !readDate(object, "finishedAt", capture.finishedAt) || !readInt(object, "nodesRead", capture.nodesRead) ||
        !readInt(object, "readErrors", capture.readErrors) || !readBool(object, "truncated", capture.truncated))
        return std::nullopt;
    // An unknown application name rejects the capture; otherwise it would pass as zoom, the
    // member's default.
    const auto service = meetingAppFromRawValue(app);
    if (!service)
        return std::nullopt;
    capture.app = *service;
    capture.processID = processID;
    // The array must be present but may be empty, as it is for a capture whose windows could not
    // be listed.
    const QJsonValue roots = object.value(QLatin1String("roots"));
    if (!roots.isArray())
        return std::nullopt;
    for (const QJsonValue& root : roots.toArray()) {
        auto node = root.isObject() ? MeetingAXNode::fromJson(root.toObject()) : std::nullopt;
        if (!node)
            return std::nullopt;
        capture.roots.append(std::move(*node));
    }
    // Stays unset when the key is missing, so speakerErrors() uses the whole-capture count.
    if (object.contains(QLatin1String("speakerReadErrors"))) {
        int errors = 0;
        if (!readInt(object, "speakerReadErrors", errors))
            return std::nullopt;
        capture.speakerReadErrors = errors;
    }
    if (object.contains(QLatin1String("speakerTruncated"))) {
        bool truncated = false;
        if (!readBool(object, "speakerTruncated", truncated))
            return std::nullopt;
        capture.speakerTruncated = truncated;
    }
    if (object.contains(QLatin1String("windowDiscovery"))) {
        const QJsonValue records = object.value(QLatin1String("windowDiscovery"));
        if (!records.isArray())
            return std::nullopt;
        // Collected apart from the capture and assigned once each record has decoded.
        QList<MeetingAXWindowDiscovery> decoded;
        for (const QJsonValue& record : records.toArray()) {
            auto one = record.isObject() ? MeetingAXWindowDiscovery::fromJson(record.toObject()) : std::nullopt;
            if (!one)
                return std::nullopt;
            decoded.append(std::move(*one));
        }
        capture.windowDiscovery = decoded;
    }
    return capture;
}

} // namespace velm

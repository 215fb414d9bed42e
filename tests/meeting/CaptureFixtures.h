#pragma once

// Hand-written capture fixtures: JSON in the capture's own form, where a
// node may leave out the keys it does not need (they are filled with empty
// values before decoding) and the capture header defaults to a complete
// capture of the service given.
#include "meeting/speakers/MeetingAXCapture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velm::test {

inline QJsonObject filledNode(QJsonObject node)
{
    for (const char* key : {"role", "roleDescription", "title", "value", "description"})
        if (!node.contains(QLatin1String(key)))
            node.insert(QLatin1String(key), QString());
    if (!node.contains(QLatin1String("classes")))
        node.insert(QStringLiteral("classes"), QJsonArray());
    QJsonArray children;
    for (const QJsonValue& child : node.value(QLatin1String("children")).toArray())
        children.append(filledNode(child.toObject()));
    node.insert(QStringLiteral("children"), children);
    return node;
}

/// `json`: an object with at least "app" and "roots".
inline MeetingAXCapture captureFixture(const char* json)
{
    QJsonParseError error;
    QJsonObject object = QJsonDocument::fromJson(QByteArray(json), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << json;
    const QJsonObject defaults{{QStringLiteral("bundleID"), QStringLiteral("org.chromium.Chromium")},
                               {QStringLiteral("processID"), 812},
                               {QStringLiteral("startedAt"), QStringLiteral("2026-12-19T09:00:00.000Z")},
                               {QStringLiteral("finishedAt"), QStringLiteral("2026-12-19T09:00:00.200Z")},
                               {QStringLiteral("nodesRead"), 10},
                               {QStringLiteral("readErrors"), 0},
                               {QStringLiteral("truncated"), false},
                               {QStringLiteral("speakerReadErrors"), 0},
                               {QStringLiteral("speakerTruncated"), false}};
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!object.contains(it.key()))
            object.insert(it.key(), it.value());
    QJsonArray roots;
    for (const QJsonValue& root : object.value(QLatin1String("roots")).toArray())
        roots.append(filledNode(root.toObject()));
    object.insert(QStringLiteral("roots"), roots);
    // Keys a fixture marks with null are left out (older captures).
    for (const QString& key : object.keys())
        if (object.value(key).isNull())
            object.remove(key);
    auto capture = MeetingAXCapture::fromJson(object);
    EXPECT_TRUE(capture.has_value()) << json;
    return capture.value_or(MeetingAXCapture{});
}

} // namespace velm::test

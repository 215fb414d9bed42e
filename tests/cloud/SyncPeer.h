/*
 * Answers the file sync protocol from a map of entries, so that a client can be tested against a
 * server whose state the test can read and change. Each request first goes to the interceptor, if
 * one is set, and then to the branch for its path. Uploads and deletions raise one shared counter
 * and stamp the entry with it; the update check lists the entries stamped later than the value the
 * client sends. The server's handler holds a pointer to this object, so it must stay where it was
 * built for as long as requests can arrive.
 */
#pragma once

#include "support/LoopbackHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <functional>
#include <optional>

namespace velm::test {

/// A file sync server on loopback that keeps the encrypted files in memory
/// with a change counter. A stale base counter on upload gets 409; `intercept`
/// can answer any request first (failures, 401).
class SyncPeer {
public:
    // A deleted file keeps its entry with an empty envelope, so that clients asking for updates
    // still learn of the deletion.
    struct Entry {
        QByteArray envelope;
        // The value the shared counter had when this file last changed, not a version number per
        // file.
        qint64 counter = 0;
        QString lastModified;
        bool deleted = false;
    };
    using Intercept = std::function<std::optional<LoopbackHttpServer::Response>(const LoopbackHttpServer::Request&)>;

    SyncPeer()
    {
        server.listen();
        server.setHandler([this](const LoopbackHttpServer::Request& request) { return answer(request); });
    }

    // Trailing slashes are cut off, so a path that starts with a slash can be appended without
    // doubling it.
    QString baseURL() const
    {
        QString url = server.url(QString()).toString();
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    }

    // Compares prefixes, so a request is counted whatever query string follows its path.
    int requestsTo(const QByteArray& prefix) const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path.startsWith(prefix) ? 1 : 0;
        return count;
    }

    LoopbackHttpServer server;
    QMap<QString, Entry> files;
    qint64 counter = 0;
    qint64 clockOffsetSeconds = 0; ///< The server's clock against ours.
    Intercept intercept;

private:
    // Returns the bytes between the two markers, or nothing when either is absent. With the body
    // "a=1;" and the markers "a=" and ";", begin is 0 and stop is 3, so the one byte at position 2
    // is returned.
    static QByteArray between(const QByteArray& body, const QByteArray& start, const QByteArray& end, int from = 0)
    {
        const int begin = body.indexOf(start, from);
        if (begin < 0)
            return {};
        const int stop = body.indexOf(end, begin + start.size());
        return stop < 0 ? QByteArray() : body.mid(begin + start.size(), stop - begin - start.size());
    }

    LoopbackHttpServer::Response counterReply() const
    {
        return LoopbackHttpServer::json(QStringLiteral(R"({"success":true,"next_counter":%1})").arg(counter).toUtf8());
    }

    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request)
    {
        // An interceptor that returns no value lets the request go on to the normal branches.
        if (intercept)
            if (auto response = intercept(request))
                return *response;
        // Shifting the clock here gives every stored time the server's offset, which lets a test
        // set up clocks that disagree.
        const QString now = QDateTime::currentDateTimeUtc().addSecs(clockOffsetSeconds).toString(Qt::ISODate);
        if (request.path.startsWith("/file/check-updates?since=")) {
            // Text that is not a number converts to 0, which lists every file changed so far.
            const qint64 since = request.path.mid(int(qstrlen("/file/check-updates?since="))).toLongLong();
            QJsonArray changed;
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                if (it->counter > since)
                    changed.append(QJsonObject{{QStringLiteral("filename"), it.key()},
                                               {QStringLiteral("last_modified"), it->lastModified},
                                               {QStringLiteral("deleted"), it->deleted}});
            const QJsonObject reply{{QStringLiteral("success"), true},
                                    {QStringLiteral("files"), changed},
                                    {QStringLiteral("next_counter"), counter}};
            return LoopbackHttpServer::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        }
        if (request.path == "/file/upload") {
            // The boundary is what follows the last equals sign of the content type; it is needed
            // below to find the end of the file part.
            const QByteArray boundary = request.headers.value("content-type").split('=').last();
            const qint64 base = between(request.body, "name=\"base_counter\"\r\n\r\n", "\r\n").toLongLong();
            const QString name = QString::fromUtf8(between(request.body, "filename=\"", "\""));
            // The end marker is the closing boundary, so the file has to be the last part of the
            // form. Searching for a bare line break would cut off encrypted data that happens to
            // contain one.
            const QByteArray envelope =
                between(request.body, "application/octet-stream\r\n\r\n", "\r\n--" + boundary + "--\r\n");
            // With a stored counter of 5, a base of 4 is refused and a base of 5 is accepted.
            // Deleted entries count too, so an upload based on a state before the deletion also
            // gets the 409.
            if (files.contains(name) && files[name].counter > base)
                return LoopbackHttpServer::json(R"({"error":"stale"})", 409);
            // The counter is raised before it is stored, so the entry and the reply carry the same
            // new value.
            files[name] = {envelope, ++counter, now, false};
            return counterReply();
        }
        // Only the upload sends a form; the remaining file requests name their file in a JSON
        // body.
        const QString name =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("filename")).toString();
        if (request.path == "/file/delete") {
            // Deleting a file twice is answered like deleting an unknown one, and the counter does
            // not move.
            if (!files.contains(name) || files[name].deleted)
                return LoopbackHttpServer::json("{}", 404);
            files[name] = {{}, ++counter, now, true};
            return counterReply();
        }
        if (request.path == "/file/download") {
            if (!files.contains(name) || files[name].deleted)
                return LoopbackHttpServer::json("{}", 404);
            LoopbackHttpServer::Response response;
            response.body = files[name].envelope;
            response.contentType = "application/octet-stream";
            return response;
        }
        if (request.path == "/users/create")
            return LoopbackHttpServer::json(R"({"id":"user-1","email":"me@example.org"})");
        return LoopbackHttpServer::json("{}", 404);
    }
};

} // namespace velm::test

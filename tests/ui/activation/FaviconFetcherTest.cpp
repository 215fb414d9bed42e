/*
 * Drives the favicon fetcher and the website icon view against an HTTP server on the loopback
 * interface. The fixture maps each path to a prepared response, while the service address lives in
 * an in-memory defaults store that the fetcher reads again for each request, so a test redirects
 * it by changing one value. Answers come back through callbacks, which is why the tests run the
 * event loop until a condition holds. A refused answer still reaches the callback, as a null
 * image.
 */
#include "ui/activation/FaviconFetcher.h"
#include "ui/activation/ActivationWebsiteIcon.h"

#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "util/UserDefaults.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

using namespace velm;
using Server = test::LoopbackHttpServer;

namespace {

// Encodes a solid red square, so the side length is the one thing that differs between the test
// images.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class Favicons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.setHandler([this](const Server::Request& request) {
            // The query is cut off before the lookup, so one entry answers for every domain:
            // "/favicons?domain=a%26b%3Dc&sz=64" is looked up as "/favicons".
            const QByteArray path = request.path.left(request.path.indexOf('?'));
            return responses.value(path, Server::Response{404, "missing", "text/plain"});
        });
        defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey), server.url("/favicons").toString());
        // The loopback server speaks plain http, which a fetcher refuses unless told otherwise;
        // the strict fetcher further down shows that.
        fetcher.setAllowsPlainHttp(true);
    }
    /// The image the fetcher hands over for the answer at `path`.
    std::optional<QImage> fetched(const QByteArray& path)
    {
        // Redirects the shared service address, and it stays redirected after the call.
        defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey),
                          server.url(QString::fromLatin1(path)).toString());
        // Two kinds of nothing are kept apart: an empty optional means that no callback ran, a
        // null QImage inside it means that the answer was refused.
        std::optional<QImage> result;
        QObject context;
        if (!fetcher.fetch(QStringLiteral("example.com"), &context, [&](QImage image) { result = image; }))
            return std::nullopt;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        return result;
    }

    Server server;
    // Must stay above the fetcher, which is built with its address.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    FaviconFetcher fetcher{&defaults};
    QHash<QByteArray, Server::Response> responses;
};

} // namespace

TEST_F(Favicons, TheDomainIsOneEncodedQueryValue)
{
    // Reserved characters in the domain must not end the value: in "x.com&sz=4096" the & and =
    // become %26 and %3D, so the size stays 64. Other text is escaped as UTF-8 bytes, ü giving
    // %C3%BC.
    const struct {
        const char* domain;
        const char* query;
    } cases[] = {
        {"example.com", "domain=example.com&sz=64"},
        {"a&b=c#x", "domain=a%26b%3Dc%23x&sz=64"},
        {"bücher.de/pfad?q=1", "domain=b%C3%BCcher.de%2Fpfad%3Fq%3D1&sz=64"},
        {"x.com&sz=4096", "domain=x.com%26sz%3D4096&sz=64"},
        {"has space.io", "domain=has%20space.io&sz=64"},
    };
    for (const auto& [domain, query] : cases) {
        const auto url = fetcher.requestURL(QString::fromUtf8(domain));
        ASSERT_TRUE(url) << domain;
        // FullyEncoded keeps the escapes as sent; the default format would decode some of them,
        // such as %20.
        EXPECT_EQ(url->query(QUrl::FullyEncoded), QString::fromLatin1(query)) << domain;
        EXPECT_EQ(url->path(), QStringLiteral("/favicons"));
        EXPECT_EQ(url->host(), QStringLiteral("127.0.0.1"));
    }
    // The request that reaches the server carries the same text.
    responses.insert("/favicons", {200, png(16), "image/png"});
    QObject context;
    bool done = false;
    fetcher.fetch(QStringLiteral("a&b=c"), &context, [&](QImage) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(server.requests().last().path, QByteArray("/favicons?domain=a%26b%3Dc&sz=64"));

    EXPECT_FALSE(fetcher.requestURL(QString()));
    // No service address, or one the application would not speak to: no fetch.
    defaults.remove(QString::fromLatin1(FaviconFetcher::kServiceURLKey));
    EXPECT_FALSE(fetcher.requestURL(QStringLiteral("example.com")));
    EXPECT_EQ(fetcher.fetch(QStringLiteral("example.com"), &context, [](QImage) {}), nullptr);
    // In turn a scheme that is not http or https, text without a scheme, and an address without a
    // host.
    for (const char* address : {"ftp://icons.example/x", "not a url at all", "https://"}) {
        defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey), QString::fromLatin1(address));
        EXPECT_FALSE(fetcher.requestURL(QStringLiteral("example.com"))) << address;
    }
    // Has the default setting for plain http, so it refuses the loopback address and accepts the
    // https one. Only URLs are built here, nothing is sent.
    FaviconFetcher strict(&defaults);
    defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey), server.url("/favicons").toString());
    EXPECT_FALSE(strict.requestURL(QStringLiteral("example.com")));
    defaults.setValue(QString::fromLatin1(FaviconFetcher::kServiceURLKey), QStringLiteral("https://icons.example/f"));
    EXPECT_TRUE(strict.requestURL(QStringLiteral("example.com")));
}

TEST_F(Favicons, OnlySmallImagesWithSuccessCount)
{
    responses.insert("/ok", {200, png(16), "image/png"});
    responses.insert("/missing", {404, png(16), "image/png"});
    responses.insert("/html", {200, "<html><body>icon</body></html>", "text/html"});
    // The header claims PNG but the body is HTML, so the content type alone must not be enough.
    responses.insert("/disguised", {200, "<html></html>", "image/png"});
    responses.insert("/wide", {200, png(600), "image/png"});
    responses.insert("/huge", {200, QByteArray(300 * 1024, 'x'), "image/png"});
    Server::Response lying{200, QByteArray(300 * 1024, 'x'), "image/png"};
    lying.declaredLength = -1;
    // The same 300 KiB as "/huge", but handed out in pieces of 64 KiB, which makes five.
    lying.chunkBytes = 64 * 1024;
    responses.insert("/streamed", lying);

    const auto ok = fetched("/ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size(), QSize(16, 16));
    for (const char* path : {"/missing", "/html", "/disguised", "/wide", "/huge", "/streamed", "/absent"}) {
        const auto image = fetched(path);
        // First checks that the callback ran at all, then that it was given a null image.
        ASSERT_TRUE(image) << path;
        EXPECT_TRUE(image->isNull()) << path;
    }
    // The limits, without a server: 512 pixels pass and 513 do not, 201 counts as success, and a
    // 302 is refused even with a good image.
    EXPECT_TRUE(FaviconFetcher::decode(201, QStringLiteral("image/png"), png(512)).width() == 512);
    EXPECT_TRUE(FaviconFetcher::decode(200, QStringLiteral("image/png"), png(513)).isNull());
    EXPECT_TRUE(FaviconFetcher::decode(302, QStringLiteral("image/png"), png(16)).isNull());
}

TEST_F(Favicons, TheViewShowsTheFaviconAndAbandonsASlowOne)
{
    responses.insert("/favicons", {200, png(32), "image/png"});
    // Building the view starts the fetch; no further call is needed.
    ActivationWebsiteIcon icon(&fetcher, QStringLiteral("example.com"), 19);
    EXPECT_EQ(icon.cornerRadius(), 5);
    EXPECT_DOUBLE_EQ(ActivationWebsiteIcon(nullptr, QStringLiteral("a.b"), 16).cornerRadius(), 3);
    EXPECT_DOUBLE_EQ(ActivationWebsiteIcon(nullptr, QStringLiteral("a.b"), 20).fallbackSymbolSize(), 14);
    ASSERT_TRUE(test::waitUntil([&] { return !icon.favicon().isNull(); }));
    // The favicon keeps the 32 pixels it was served with, although the view is 19 wide.
    EXPECT_EQ(icon.favicon().size(), QSize(32, 32));
    EXPECT_EQ(icon.grab().size(), QSize(19, 19) * icon.devicePixelRatio());

    // A new domain drops the old image and fetches again.
    const int before = server.requestCount();
    icon.setDomain(QStringLiteral("other.org"));
    EXPECT_TRUE(icon.favicon().isNull());
    ASSERT_TRUE(test::waitUntil([&] { return !icon.favicon().isNull(); }));
    EXPECT_EQ(server.requestCount(), before + 1);

    // A body that comes slowly is abandoned with the view.
    Server::Response slow{200, png(16), "image/png"};
    slow.chunkBytes = 8;
    // Eight bytes every 200 ms keep the reply open while the view is destroyed below.
    slow.chunkIntervalMs = 200;
    responses.insert("/favicons", slow);
    QPointer<QNetworkReply> reply;
    {
        ActivationWebsiteIcon going(&fetcher, QStringLiteral("slow.example"), 19);
        ASSERT_TRUE(going.isFetching());
        // The reply is a child of the view, so destroying the view deletes it too, and the
        // QPointer turns null by itself.
        reply = going.findChild<QNetworkReply*>();
        ASSERT_TRUE(reply);
        // "other.org" was request before + 1, this one is before + 2. Waiting for it makes sure
        // that the view goes away after the server was asked.
        EXPECT_TRUE(test::waitUntil([&] { return server.requestCount() == before + 2; }, 2000))
            << "the slow icon was never asked for";
    }
    EXPECT_TRUE(reply.isNull());
    // The condition never holds, so this just runs the event loop for 300 ms, longer than one
    // chunk interval, to let late events arrive after the view is gone.
    test::waitUntil([] { return false; }, 300);
}

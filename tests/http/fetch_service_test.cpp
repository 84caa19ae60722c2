// The network thread against the HTTP fixture on 127.0.0.1: the request as sent, the outcome
// of each kind of answer, the authentication round, redirects, proxies, aborts, the body cap.
#include "http/fetch_service.h"
#include "support/http_fixture.h"
#include "support/http_global_init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quendrix::http {
namespace {
using namespace std::chrono_literals;
using test::HttpFixture;
using test::HttpReply;

constexpr auto kWait = 60s;

// Waits for the end of `id`, collecting the alive posts before it; fails the test on a post
// after the end or of another fetch.
struct Collected {
    std::optional<FetchPost> end;
    std::size_t alive = 0;
};

Collected WaitForEnd(FetchService& service, FetchId id) {
    Collected collected;
    while (!collected.end) {
        if (!service.waitForPosted(1, kWait)) {
            ADD_FAILURE() << "no end of fetch " << id;
            return collected;
        }
        for (FetchPost& post : service.takePosted()) {
            EXPECT_EQ(post.id, id);
            EXPECT_FALSE(collected.end) << "a post after the end";
            if (post.kind == FetchPost::Kind::Alive) {
                ++collected.alive;
            } else {
                collected.end = std::move(post);
            }
        }
    }
    return collected;
}

FetchRequest Request(const std::string& url) {
    FetchRequest request;
    request.url = url;
    request.agent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)";
    request.proxy = ProxyMode::Direct;
    return request;
}

struct OutcomeCase {
    const char* name;
    std::vector<HttpReply> replies;
    bool succeeded;
    bool skipped;
    int status;
    std::size_t requests;   // how many the fetch sent
    std::string body = {};  // expected when succeeded
    // Credentials answered to a 401 / a 407.
    std::string userName = {}, password = {}, proxyUser = {}, proxyPassword = {};
    bool keepBody = true;
};

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

TEST(FetchService, OutcomeOfEachKindOfAnswer) {
    const std::vector<OutcomeCase> cases = {
        {"html", {HttpReply::Html(200, "<p>hi</p>")}, true, false, 200, 1, "<p>hi</p>"},
        {"html with charset",
         {HttpReply::Typed(200, "text/html; charset=UTF-8", "<p>u</p>")},
         true,
         false,
         200,
         1,
         "<p>u</p>"},
        {"type in capitals", {HttpReply::Typed(200, "Text/HTML", "<p>x</p>")}, false, true, 200, 1},
        {"plain text", {HttpReply::Typed(200, "text/plain", "text")}, false, true, 200, 1},
        {"no content type", {HttpReply::Untyped(200, "<p>x</p>")}, false, false, 200, 1},
        {"head of 2048",
         {HttpReply::PaddedHead(200, 2048, "<p>x</p>")},
         true,
         false,
         200,
         1,
         "<p>x</p>"},
        {"head of 2049", {HttpReply::PaddedHead(200, 2049, "<p>x</p>")}, false, false, 200, 1},
        {"empty body", {HttpReply::Html(200, "")}, false, false, 200, 1},
        {"empty body not kept",
         {HttpReply::Html(200, "")},
         true,
         false,
         200,
         1,
         "",
         "",
         "",
         "",
         "",
         false},
        {"not found", {HttpReply::Html(404, "<p>no</p>")}, true, false, 404, 1, "<p>no</p>"},
        {"server error", {HttpReply::Html(503, "<p>busy</p>")}, true, false, 503, 1, "<p>busy</p>"},
        {"partial", {HttpReply::Html(206, "<p>part</p>")}, true, false, 206, 1, "<p>part</p>"},
        {"401 then 200",
         {HttpReply::Html(401, "<p>who</p>"), HttpReply::Html(200, "<p>in</p>")},
         true,
         false,
         200,
         2,
         "<p>in</p>",
         "user",
         "secret"},
        {"401 twice",
         {HttpReply::Html(401, "<p>who</p>")},
         false,
         false,
         401,
         2,
         "",
         "user",
         "secret"},
        {"401 without credentials", {HttpReply::Html(401, "<p>who</p>")}, false, false, 401, 1},
        {"407 then 401",
         {HttpReply::Html(407, "<p>proxy</p>"), HttpReply::Html(401, "<p>who</p>")},
         false,
         false,
         401,
         2,
         "",
         "user",
         "secret",
         "puser",
         "psecret"},
        {"empty 401 then 200",
         {HttpReply::Html(401, ""), HttpReply::Html(200, "<p>in</p>")},
         true,
         false,
         200,
         2,
         "<p>in</p>",
         "user",
         "secret"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpFixture fixture;
        fixture.script("/page.htm", c.replies);
        FetchService service;
        FetchRequest request = Request(fixture.url("/page.htm"));
        request.userName = c.userName;
        request.password = c.password;
        request.proxyUser = c.proxyUser;
        request.proxyPassword = c.proxyPassword;
        request.keepBody = c.keepBody;
        const FetchId id = service.start(request);
        const Collected got = WaitForEnd(service, id);
        ASSERT_TRUE(got.end);
        EXPECT_EQ(got.end->succeeded, c.succeeded);
        EXPECT_EQ(got.end->skipped, c.skipped);
        EXPECT_EQ(got.end->statusCode, c.status);
        EXPECT_EQ(got.end->body, c.succeeded ? c.body : "");
        EXPECT_EQ(fixture.requests().size(), c.requests);
    }
}

// The head is the raw header block of the final response: status line, header lines and the
// closing empty line, each ending in CR LF, exactly as long as the server sent it.
TEST(FetchService, HeadIsTheRawBlockOfTheFinalResponse) {
    HttpFixture fixture;
    fixture.script("/start", HttpReply::Redirect("/dir/final.htm"));
    fixture.script(
        "/dir/final.htm",
        HttpReply::Make(200, {"Content-Type: text/html", "Content-Length: 10", "X-Extra:  spaced "},
                        "<p>end</p>"));
    fixture.script("/padded", HttpReply::PaddedHead(200, 2048, "<p>x</p>"));
    FetchService service;
    const Collected redirected = WaitForEnd(service, service.start(Request(fixture.url("/start"))));
    ASSERT_TRUE(redirected.end);
    EXPECT_TRUE(redirected.end->succeeded);
    EXPECT_EQ(redirected.end->statusCode, 200);
    EXPECT_EQ(redirected.end->head,
              "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10\r\n"
              "X-Extra:  spaced \r\n\r\n");
    EXPECT_EQ(redirected.end->contentLength, 10);
    EXPECT_EQ(redirected.end->body, "<p>end</p>");
    ASSERT_EQ(fixture.requests().size(), 2u);
    EXPECT_EQ(fixture.requests()[1].requestLine, "GET /dir/final.htm HTTP/1.0");

    const Collected padded = WaitForEnd(service, service.start(Request(fixture.url("/padded"))));
    ASSERT_TRUE(padded.end);
    EXPECT_EQ(padded.end->head.size(), 2048u);
    EXPECT_EQ(padded.end->head.substr(padded.end->head.size() - 4), "\r\n\r\n");
}

// Trailers of a chunked body are not part of the head.
TEST(FetchService, HeadLeavesOutTrailers) {
    HttpFixture fixture;
    fixture.script("/chunked", HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n"
                                              "5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n"));
    FetchService service;
    const Collected got = WaitForEnd(service, service.start(Request(fixture.url("/chunked"))));
    ASSERT_TRUE(got.end);
    EXPECT_TRUE(got.end->succeeded);
    EXPECT_EQ(got.end->body, "hello");
    EXPECT_EQ(got.end->head,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n");
}

TEST(FetchService, RedirectLoopIsAPlainFailure) {
    HttpFixture fixture;
    fixture.script("/a", HttpReply::Redirect("/b"));
    fixture.script("/b", HttpReply::Redirect("/a", 301));
    FetchService service;
    const Collected got = WaitForEnd(service, service.start(Request(fixture.url("/a"))));
    ASSERT_TRUE(got.end);
    EXPECT_FALSE(got.end->succeeded);
    EXPECT_FALSE(got.end->skipped);
    // Bounded: the first request and ten redirects.
    EXPECT_EQ(fixture.requests().size(), 11u);
}

// A page's link or a server's redirect never makes the client read a local file or speak
// another protocol: only http and https are fetched.
TEST(FetchService, OnlyHttpAndHttpsAreFetched) {
    HttpFixture fixture;
    fixture.script("/away", HttpReply::Redirect("file:///etc/hostname"));
    FetchService service;
    for (const std::string& url : {std::string("file:///etc/hostname"), fixture.url("/away")}) {
        const Collected got = WaitForEnd(service, service.start(Request(url)));
        ASSERT_TRUE(got.end) << url;
        EXPECT_FALSE(got.end->succeeded) << url;
        EXPECT_TRUE(got.end->body.empty()) << url;
    }
}

// Exactly the request line, Host, User-Agent and Referer; no Accept, no cache headers, and
// no Referer at all for an empty referrer.
TEST(FetchService, SendsExactlyTheDocumentedRequest) {
    HttpFixture fixture;
    fixture.script("/dir/page.htm", HttpReply::Html(200, "<p>x</p>"));
    FetchService service;
    FetchRequest withReferrer = Request(fixture.url("/dir/page.htm?q=1&r=a%20b#part"));
    withReferrer.referrer = fixture.url("/from.htm");
    WaitForEnd(service, service.start(withReferrer));
    WaitForEnd(service, service.start(Request(fixture.url("/dir/page.htm"))));
    const auto requests = fixture.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET /dir/page.htm?q=1&r=a%20b HTTP/1.0");
    EXPECT_EQ(requests[0].headerNames(),
              (std::vector<std::string>{"Host", "User-Agent", "Referer"}));
    EXPECT_EQ(requests[0].header("Host"), fixture.hostPort());
    EXPECT_EQ(requests[0].header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)");
    EXPECT_EQ(requests[0].header("Referer"), fixture.url("/from.htm"));
    EXPECT_EQ(requests[1].requestLine, "GET /dir/page.htm HTTP/1.0");
    EXPECT_EQ(requests[1].headerNames(), (std::vector<std::string>{"Host", "User-Agent"}));
}

// A line break in the agent text or the referrer never starts a header line of its own.
TEST(FetchService, HeaderValuesStayOnTheirLine) {
    HttpFixture fixture;
    FetchService service;
    FetchRequest request = Request(fixture.url("/p"));
    request.agent = "Agent\r\nX-Injected: 1";
    request.referrer = "http://a/\nX-Other: 2";
    WaitForEnd(service, service.start(request));
    const auto requests = fixture.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headerNames(),
              (std::vector<std::string>{"Host", "User-Agent", "Referer"}));
    EXPECT_EQ(requests[0].header("User-Agent"), "Agent  X-Injected: 1");
}

// Characters a page may carry unescaped in a link are escaped on the wire.
TEST(FetchService, EscapesWhatMayNotStandInARequestLine) {
    HttpFixture fixture;
    FetchService service;
    WaitForEnd(service, service.start(Request(fixture.url("/a b/\xc3\xa9|x.htm?k=<v>"))));
    ASSERT_EQ(fixture.requests().size(), 1u);
    EXPECT_EQ(fixture.requests()[0].requestLine, "GET /a%20b/%C3%A9%7Cx.htm?k=%3Cv%3E HTTP/1.0");
}

// The one authentication round: no credentials up front (only those written in the address),
// then Basic with the configured ones.
TEST(FetchService, AnswersOne401WithTheConfiguredCredentials) {
    HttpFixture fixture;
    fixture.script("/p", {HttpReply::Html(401, "<p>who</p>"), HttpReply::Html(200, "<p>in</p>")});
    fixture.script("/q", HttpReply::Html(200, "<p>in</p>"));
    FetchService service;
    FetchRequest request = Request(fixture.url("/p"));
    request.userName = "user";
    request.password = "secret";
    const Collected got = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(got.end);
    EXPECT_TRUE(got.end->succeeded);
    auto requests = fixture.requests("/p");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_FALSE(requests[1].header("Proxy-Authorization"));

    // Credentials written in the address go with the first request.
    std::string inAddress = fixture.url("/q");
    inAddress.insert(std::string("http://").size(), "ann:pw@");
    WaitForEnd(service, service.start(Request(inAddress)));
    requests = fixture.requests("/q");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Basic YW5uOnB3");
}

// The request through the named proxy `proxy`, with the proxy credentials puser / psecret.
void ThroughProxy(FetchRequest& request, const HttpFixture& proxy) {
    request.proxy = ProxyMode::Named;
    request.proxyAddress = "127.0.0.1";
    request.proxyPort = proxy.port();
    request.proxyUser = "puser";
    request.proxyPassword = "psecret";
}

// A 401 after a redirect is answered where it came from: the page redirected to.
TEST(FetchService, AuthenticationRoundAfterARedirectAsksTheLastAddress) {
    HttpFixture fixture;
    fixture.script("/start", HttpReply::Redirect("/auth"));
    fixture.script("/auth",
                   {HttpReply::Html(401, "<p>who</p>"), HttpReply::Html(200, "<p>in</p>")});
    FetchService service;
    FetchRequest request = Request(fixture.url("/start"));
    request.userName = "user";
    request.password = "secret";
    const Collected got = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(got.end);
    EXPECT_TRUE(got.end->succeeded);
    EXPECT_EQ(got.end->body, "<p>in</p>");
    const auto requests = fixture.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].requestLine, "GET /auth HTTP/1.0");
    EXPECT_EQ(requests[2].header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

// A named proxy that refuses to open a tunnel (https) without credentials: one round, then
// a plain failure.
TEST(FetchService, TunnelRefused407IsAnsweredOnce) {
    HttpFixture target;  // never contacted: the proxy only refuses
    HttpFixture proxy;
    const std::string tunnel = target.hostPort();
    proxy.script(tunnel, HttpReply::Html(407, "<p>proxy</p>"));
    FetchService service;
    FetchRequest request = Request("https://" + tunnel + "/page.htm");
    ThroughProxy(request, proxy);
    const Collected got = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(got.end);
    EXPECT_FALSE(got.end->succeeded);
    EXPECT_FALSE(got.end->skipped);
    EXPECT_EQ(got.end->statusCode, 407);
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_FALSE(requests[0].header("Proxy-Authorization"));
    EXPECT_EQ(requests[1].header("Proxy-Authorization"), "Basic cHVzZXI6cHNlY3JldA==");
    EXPECT_TRUE(target.requests().empty());
}

// A named proxy gets the request in absolute form; a first 407 is answered once with the
// proxy credentials. The target itself is never contacted.
TEST(FetchService, NamedProxyAnswers407Once) {
    HttpFixture target;
    HttpFixture proxy;
    proxy.script("/page.htm",
                 {HttpReply::Html(407, "<p>proxy</p>"), HttpReply::Html(200, "<p>via</p>")});
    FetchService service;
    FetchRequest request = Request(target.url("/page.htm"));
    ThroughProxy(request, proxy);
    const Collected got = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(got.end);
    EXPECT_TRUE(got.end->succeeded);
    EXPECT_EQ(got.end->body, "<p>via</p>");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "GET " + target.url("/page.htm") + " HTTP/1.0");
    EXPECT_EQ(requests[0].headerNames(), (std::vector<std::string>{"Host", "User-Agent"}));
    EXPECT_EQ(requests[1].headerNames(),
              (std::vector<std::string>{"Host", "Proxy-Authorization", "User-Agent"}));
    EXPECT_EQ(requests[1].header("Proxy-Authorization"), "Basic cHVzZXI6cHNlY3JldA==");
    EXPECT_TRUE(target.requests().empty());
}

// Default takes the environment's http_proxy / no_proxy; Direct ignores them.
TEST(FetchService, DefaultModeUsesTheEnvironmentsProxyDirectDoesNot) {
    HttpFixture target;
    HttpFixture proxy;
    target.script("/page.htm", HttpReply::Html(200, "<p>direct</p>"));
    proxy.script("/page.htm", HttpReply::Html(200, "<p>via</p>"));
    // Set before the service's thread exists; restored at the end.
    setenv("http_proxy", proxy.url("").c_str(), 1);
    setenv("no_proxy", "", 1);
    {
        FetchService service;
        FetchRequest request = Request(target.url("/page.htm"));
        request.proxy = ProxyMode::Default;
        const Collected viaProxy = WaitForEnd(service, service.start(request));
        request.proxy = ProxyMode::Direct;
        const Collected direct = WaitForEnd(service, service.start(request));
        ASSERT_TRUE(viaProxy.end && direct.end);
        EXPECT_EQ(viaProxy.end->body, "<p>via</p>");
        EXPECT_EQ(direct.end->body, "<p>direct</p>");
    }
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(target.requests().size(), 1u);
}

// Abort ends a fetch waiting for an answer at once, as skipped; an end posted before the abort
// keeps its outcome and is the only end.
TEST(FetchService, AbortEndsAWaitingFetchAndKeepsAnEndAlreadyPosted) {
    HttpFixture fixture;
    fixture.script("/never", HttpReply::Never());
    fixture.script("/page.htm", HttpReply::Html(200, "<p>x</p>"));
    FetchService service;
    const FetchId waiting = service.start(Request(fixture.url("/never")));
    ASSERT_TRUE(fixture.waitForRequests(1, kWait));
    service.abort(waiting);
    const Collected aborted = WaitForEnd(service, waiting);
    ASSERT_TRUE(aborted.end);
    EXPECT_FALSE(aborted.end->succeeded);
    EXPECT_TRUE(aborted.end->skipped);
    // The connection is closed: the fixture sees the client leave.
    EXPECT_TRUE(fixture.waitForConnectionsEnded(1, kWait));

    const FetchId done = service.start(Request(fixture.url("/page.htm")));
    ASSERT_TRUE(service.waitForPosted(1, kWait));
    service.abort(done);
    service.abort(done);
    service.abort(12345);  // unknown ids are ignored
    const FetchId after = service.start(Request(fixture.url("/page.htm")));
    std::vector<FetchPost> posts;
    while (posts.size() < 2 && service.waitForPosted(1, kWait)) {
        for (FetchPost& post : service.takePosted()) {
            posts.push_back(std::move(post));
        }
    }
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].id, done);
    EXPECT_TRUE(posts[0].succeeded);
    EXPECT_EQ(posts[1].id, after);
    EXPECT_TRUE(posts[1].succeeded);
}

// Whether a socket of this machine is in SYN_SENT towards 127.0.0.1:port.
bool ConnectWaitingFor(std::uint16_t port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string row;
    std::getline(table, row);  // the column names
    while (std::getline(table, row)) {
        std::istringstream fields(row);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (remote == wanted && state == "02") {
            return true;
        }
    }
    return false;
}

// Abort ends a fetch whose connection is not yet made: a listener of ours with a full accept
// queue drops the SYN, so the connect waits.
TEST(FetchService, AbortEndsAFetchWaitingToConnect) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_GE(filler, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Never accepted: the one place of the queue is taken.
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    {
        FetchService service;
        const FetchId id = service.start(Request("http://127.0.0.1:" + std::to_string(port) + "/"));
        bool waiting = false;
        for (int i = 0; i < 600 && !waiting; ++i) {
            waiting = ConnectWaitingFor(port);
            if (!waiting) {
                std::this_thread::sleep_for(50ms);
            }
        }
        EXPECT_TRUE(waiting) << "the connect never waited";
        service.abort(id);
        const Collected got = WaitForEnd(service, id);
        ASSERT_TRUE(got.end);
        EXPECT_FALSE(got.end->succeeded);
        EXPECT_TRUE(got.end->skipped);
    }
    close(filler);
    close(listener);
}

// A body that never ends stops at the cap (the page is skipped, not kept); "alive" comes after
// every tenth chunk all the way.
TEST(FetchService, EndlessBodyStopsAtTheCapWithAlivePosts) {
    HttpFixture fixture;
    fixture.script("/endless", HttpReply::Endless());
    FetchService service;
    const Collected got = WaitForEnd(service, service.start(Request(fixture.url("/endless"))));
    ASSERT_TRUE(got.end);
    EXPECT_FALSE(got.end->succeeded);
    EXPECT_TRUE(got.end->skipped);
    EXPECT_TRUE(got.end->body.empty());
    // 32 MiB in chunks of at most 16 KiB (libcurl's largest write): at least 2048 chunks.
    EXPECT_GE(got.alive, 204u);

    // A body that is not kept stops there too, or the fetch would hold its slot for ever.
    FetchRequest notKept = Request(fixture.url("/endless"));
    notKept.keepBody = false;
    const Collected uncounted = WaitForEnd(service, service.start(notKept));
    ASSERT_TRUE(uncounted.end);
    EXPECT_FALSE(uncounted.end->succeeded);
    EXPECT_TRUE(uncounted.end->skipped);
}

TEST(FetchService, AlivePostsComeDuringALongBody) {
    HttpFixture fixture;
    const std::string body = "<p>" + Repeat('x', 4 * 1024 * 1024) + "</p>";
    fixture.script("/long", HttpReply::Html(200, body));
    FetchService service;
    const Collected got = WaitForEnd(service, service.start(Request(fixture.url("/long"))));
    ASSERT_TRUE(got.end);
    EXPECT_TRUE(got.end->succeeded);
    EXPECT_EQ(got.end->body, body);
    EXPECT_EQ(got.end->contentLength, static_cast<long long>(body.size()));
    EXPECT_GE(got.alive, body.size() / (16 * 1024) / 10);
}

// The analysis runs on the network thread over a received body and travels in the end.
TEST(FetchService, AnalysisTravelsWithTheEnd) {
    HttpFixture fixture;
    fixture.script("/page.htm", HttpReply::Html(200, "<p>four</p>"));
    fixture.script("/plain", HttpReply::Typed(200, "text/plain", "no"));
    FetchService service;
    FetchRequest request = Request(fixture.url("/page.htm"));
    request.analyse = [](const std::string& body) {
        return std::make_shared<const std::size_t>(body.size());
    };
    const Collected analysed = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(analysed.end && analysed.end->analysis);
    EXPECT_EQ(*std::static_pointer_cast<const std::size_t>(analysed.end->analysis), 11u);
    request.url = fixture.url("/plain");
    const Collected skipped = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(skipped.end);
    EXPECT_FALSE(skipped.end->analysis);
    // An analysis that throws makes a plain failure; the thread goes on serving.
    request.url = fixture.url("/page.htm");
    request.analyse = [](const std::string&) -> std::shared_ptr<const void> {
        throw std::runtime_error("analysis failed");
    };
    const Collected thrown = WaitForEnd(service, service.start(request));
    ASSERT_TRUE(thrown.end);
    EXPECT_FALSE(thrown.end->succeeded);
    EXPECT_FALSE(thrown.end->skipped);
    EXPECT_TRUE(WaitForEnd(service, service.start(Request(fixture.url("/page.htm")))).end);
}

// With one connection per host, a second fetch to the same host waits for the first; another
// host is not held up.
TEST(FetchService, MaxHostConnectionsHoldsASecondFetchToTheSameHost) {
    HttpFixture fixture;
    fixture.script("/never", HttpReply::Never());
    fixture.script("/page.htm", HttpReply::Html(200, "<p>x</p>"));
    FetchService service;
    service.setMaxHostConnections(1);
    const FetchId first = service.start(Request(fixture.url("/never")));
    ASSERT_TRUE(fixture.waitForRequests(1, kWait));
    const FetchId held = service.start(Request(fixture.url("/page.htm")));
    // "localhost" is another host name for the limit, the same fixture for the socket.
    std::string other = fixture.url("/page.htm");
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    const FetchId free = service.start(Request(other));
    const Collected freeEnd = WaitForEnd(service, free);
    ASSERT_TRUE(freeEnd.end);
    EXPECT_TRUE(freeEnd.end->succeeded);
    EXPECT_EQ(fixture.requests("/page.htm").size(), 1u) << "the held fetch went out";
    service.abort(first);
    EXPECT_TRUE(WaitForEnd(service, first).end->skipped);
    const Collected heldEnd = WaitForEnd(service, held);
    ASSERT_TRUE(heldEnd.end);
    EXPECT_TRUE(heldEnd.end->succeeded);
}

// The destructor abandons fetches in flight and returns.
TEST(FetchService, DestructorAbandonsFetchesInFlight) {
    HttpFixture fixture;
    fixture.script("/never", HttpReply::Never());
    fixture.script("/endless", HttpReply::Endless());
    {
        FetchService service;
        service.start(Request(fixture.url("/never")));
        service.start(Request(fixture.url("/endless")));
        ASSERT_TRUE(fixture.waitForRequests(2, kWait));
    }
    EXPECT_TRUE(fixture.waitForConnectionsEnded(2, kWait));
}

}  // namespace
}  // namespace quendrix::http

// The address splitter: decoded components, the two keys, the 1024-character component buffers,
// and the address text kept exactly as given.
#include "tools/scanner/crack_url.h"

#include <gtest/gtest.h>

#include <string>

namespace quendrix {
namespace {

TEST(CrackUrl, SplitsIntoDecodedComponentsAndKeys) {
    struct Case {
        std::string address;
        std::string scheme, host;
        std::uint16_t port;
        std::string user, password, path, extra, pathKey, siteKey;
    };
    const Case cases[] = {
        {"http://www.example.com/dir/page.html?x=1#top", "http", "www.example.com", 80, "", "",
         "/dir/page.html", "?x=1#top", "/dir/page.html", "example.com"},
        // Scheme as written, user and password, escapes decoded everywhere, "+" kept in the
        // query, a last segment without "." made a folder.
        {"HTTP://Us%65r:p%40ss@WWW.Ex.com:8080/a%20b/c?q=%41+b#fr%41g", "HTTP", "WWW.Ex.com", 8080,
         "User", "p@ss", "/a b/c", "?q=A+b#frAg", "/a b/c/", "Ex.com"},
        // No path at all: an empty UrlPath, the key "/"; https's default port.
        {"https://h.example.org", "https", "h.example.org", 443, "", "", "", "", "/",
         "example.org"},
        {"http://h.example.org?q", "http", "h.example.org", 80, "", "", "", "?q", "/",
         "example.org"},
        // Site keys: the last two labels; of two labels the first; of none nothing.
        {"http://a.b.c/dir/sub", "http", "a.b.c", 80, "", "", "/dir/sub", "", "/dir/sub/", "b.c"},
        {"http://b.c/", "http", "b.c", 80, "", "", "/", "", "/", "b"},
        {"http://w.x.y.z/", "http", "w.x.y.z", 80, "", "", "/", "", "/", "y.z"},
        {"http://192.168.0.1/", "http", "192.168.0.1", 80, "", "", "/", "", "/", "0.1"},
        {"http://localhost:81/x", "http", "localhost", 81, "", "", "/x", "", "/x/", ""},
        // A "?" or "#" with nothing after it is still extra information.
        {"http://h.b.c/p?", "http", "h.b.c", 80, "", "", "/p", "?", "/p/", "b.c"},
        {"http://h.b.c/p#", "http", "h.b.c", 80, "", "", "/p", "#", "/p/", "b.c"},
        {"http://h.b.c/p?#", "http", "h.b.c", 80, "", "", "/p", "?#", "/p/", "b.c"},
        // The path stays as written; a dot anywhere after the last "/" keeps the key a file.
        {"http://h/a/../b/./c.d/", "http", "h", 80, "", "", "/a/../b/./c.d/", "", "/a/../b/./c.d/",
         ""},
        {"http://h/dir.x/file", "http", "h", 80, "", "", "/dir.x/file", "", "/dir.x/file/", ""},
        {"http://h/a.b", "http", "h", 80, "", "", "/a.b", "", "/a.b", ""},
        {"ftp://files.example.com/pub", "ftp", "files.example.com", 21, "", "", "/pub", "", "/pub/",
         "example.com"},
        {"http://user@h/", "http", "h", 80, "user", "", "/", "", "/", ""},
        // Escaped "/" and "?" are plain characters of the component they stand in.
        {"http://h/a%2Fb?c%23d", "http", "h", 80, "", "", "/a/b", "?c#d", "/a/b/", ""},
        {"http://h/\xc3\xa9t\xc3\xa9", "http", "h", 80, "", "", "/\xc3\xa9t\xc3\xa9", "",
         "/\xc3\xa9t\xc3\xa9/", ""},
    };
    TCrackUrl url;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_TRUE(url.Crack(c.address));
        EXPECT_TRUE(url.Valid);
        EXPECT_EQ(url.GetUrl(), c.address);
        EXPECT_EQ(url.Scheme, c.scheme);
        EXPECT_EQ(url.HostName, c.host);
        EXPECT_EQ(url.Port, c.port);
        EXPECT_EQ(url.UserName, c.user);
        EXPECT_EQ(url.Password, c.password);
        EXPECT_EQ(url.UrlPath, c.path);
        EXPECT_EQ(url.ExtraInfo, c.extra);
        EXPECT_EQ(url.PathKey, c.pathKey);
        EXPECT_EQ(url.SiteKey, c.siteKey);
    }
}

TEST(CrackUrl, RefusedAddressesLeaveEveryComponentEmpty) {
    const std::string refused[] = {
        "",
        "www.example.com/page.html",
        "mailto:info@example.com",
        "info@example.com",
        "foo://h.example.com/x",
        "http://",
        "http://:80/",
        "http://h:99999/",
        "file:///etc/hosts",
        " http://h/leading-blank",
        // An escape that decodes to a control character, and a NUL in the text.
        "http://h/a%0Ab",
        std::string("http://h/a\0b", 12),
    };
    TCrackUrl url;
    for (const std::string& address : refused) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(url.Crack("http://user:pw@old.example.com:81/old/path?q#f"));
        EXPECT_FALSE(url.Crack(address));
        EXPECT_FALSE(url.Valid);
        EXPECT_EQ(url.GetUrl(), address);
        EXPECT_EQ(url.Scheme, "");
        EXPECT_EQ(url.HostName, "");
        EXPECT_EQ(url.Port, 0);
        EXPECT_EQ(url.UserName, "");
        EXPECT_EQ(url.Password, "");
        EXPECT_EQ(url.UrlPath, "");
        EXPECT_EQ(url.ExtraInfo, "");
        EXPECT_EQ(url.PathKey, "/");
        EXPECT_EQ(url.SiteKey, "");
    }
}

TEST(CrackUrl, AComponentOf1024CharactersDoesNotFit) {
    struct Case {
        const char* name;
        std::string prefix, repeated, suffix;
    };
    // Each address holds a component of n decoded characters: the last character of the prefix
    // and n - 1 times the repeated text.
    const Case cases[] = {
        {"path", "http://h.example.com/", "a", ""},
        {"decoded path", "http://h.example.com/", "%41", ""},
        {"extra information", "http://h.example.com/p?", "q", ""},
        {"extra information with fragment", "http://h.example.com/p#", "f", ""},
        {"host name", "http://h", "h", "/"},
        {"user name", "http://u", "u", "@h.example.com/"},
        {"password", "http://u:p", "p", "@h.example.com/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto address = [&](std::size_t length) {
            std::string text = c.prefix;
            for (std::size_t i = 1; i < length; ++i) {
                text += c.repeated;
            }
            return text + c.suffix;
        };
        TCrackUrl url;
        EXPECT_TRUE(url.Crack(address(1023)));
        EXPECT_FALSE(url.Crack(address(1024)));
        EXPECT_EQ(url.GetUrl(), address(1024));
    }
    // The address text itself has no such limit.
    TCrackUrl url;
    EXPECT_TRUE(
        url.Crack("http://h.example.com/" + std::string(1000, 'a') + "?" + std::string(1000, 'q')));
}

TEST(CrackUrl, StartsEmptyAndKeepsTheTextAsGiven) {
    TCrackUrl url;
    EXPECT_FALSE(url.Valid);
    EXPECT_EQ(url.GetUrl(), "");
    EXPECT_EQ(url.PathKey, "");
    // Never the parser's own reassembly (which would lower the scheme and add a "/").
    ASSERT_TRUE(url.Crack("HTTP://Example.COM?%41"));
    EXPECT_EQ(url.GetUrl(), "HTTP://Example.COM?%41");
    EXPECT_EQ(url.ExtraInfo, "?A");
}

}  // namespace
}  // namespace quendrix

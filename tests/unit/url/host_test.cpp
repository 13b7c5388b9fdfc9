// The URL shapes the navigation and new-window policies judge: how scheme and
// host come out of the parser for capitals, trailing dots, credentials,
// escapes, full-width and look-alike letters, IPv4 and IPv6 forms, and the
// schemes handed to the default handler. Inputs of this table also seed the
// URL fuzzer (fuzz/run reads the first string of every row).
#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"

namespace {

using sanvir::url::HostKind;
using sanvir::url::Url;

struct Case {
  const char* input;
  const char* href;  // nullptr: parsing fails
  HostKind kind = HostKind::None;
  const char* hostname = "";
  const char* port = "";
};

const Case kCases[] = {
    // Scheme and host are lower-cased; the default port goes, any other stays.
    {"HTTPS://SANVIR.COM/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://WWW.Sanvir.Com/Path?Q#F", "https://www.sanvir.com/Path?Q#F", HostKind::Domain, "www.sanvir.com"},
    {"https://sanvir.com:443/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"http://sanvir.com:80", "http://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"http://sanvir.com:0008080/x", "http://sanvir.com:8080/x", HostKind::Domain, "sanvir.com", "8080"},
    {"https://sanvir.com:65536/", nullptr},
    {"https://sanvir.com:8o/", nullptr},
    // A trailing dot is part of the host.
    {"https://sanvir.com./", "https://sanvir.com./", HostKind::Domain, "sanvir.com."},
    {"https://youtube.com../", "https://youtube.com../", HostKind::Domain, "youtube.com.."},
    // Credentials never leak into the host; the last "@" ends them.
    {"https://sanvir.com@other.example/", "https://sanvir.com@other.example/", HostKind::Domain, "other.example"},
    {"https://sanvir.com:443@other.example/", "https://sanvir.com:443@other.example/", HostKind::Domain, "other.example"},
    {"https://a@sanvir.com@other.example/", "https://a%40sanvir.com@other.example/", HostKind::Domain, "other.example"},
    {"https://:@sanvir.com/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://user@/", nullptr},
    // Escapes and full-width forms become plain ASCII before anyone compares.
    {"https://%73anvir.com/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://%53ANVIR%2Ecom/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://\xEF\xBD\x93\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x96\xEF\xBD\x89\xEF\xBD\x92\xE3\x80\x82" "com/",
     "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://%ef%bd%93anvir.com/", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    // Look-alikes keep their "xn--" form and match nothing.
    {"https://www.youtub\xD0\xB5.com/", "https://www.xn--youtub-8of.com/", HostKind::Domain, "www.xn--youtub-8of.com"},
    {"https://\xD0\xB0\xD1\x80\xD1\x80\xD3\x8F\xD0\xB5.com/", "https://xn--80ak6aa92e.com/", HostKind::Domain, "xn--80ak6aa92e.com"},
    {"https://B\xC3\xBC" "cher.de/", "https://xn--bcher-kva.de/", HostKind::Domain, "xn--bcher-kva.de"},
    {"https://XN--BCHER-KVA.de/", "https://xn--bcher-kva.de/", HostKind::Domain, "xn--bcher-kva.de"},
    {"https://ayoutube.com/", "https://ayoutube.com/", HostKind::Domain, "ayoutube.com"},
    // Forbidden code points, raw or escaped, fail the parse.
    {"https://sanvir com/", nullptr},
    {"https://sanvir%20com/", nullptr},
    {"https://exa%00mple.com/", nullptr},
    {"https://sanvir<com/", nullptr},
    {"https://sanvir.com%2F.other.example/", nullptr},
    {"https://\xE2\x80\x8D.example/", nullptr},  // a lone zero-width joiner
    // IPv4 in every notation the Standard reads, and names that look numeric.
    {"http://192.168.0.1/", "http://192.168.0.1/", HostKind::IPv4, "192.168.0.1"},
    {"http://0xC0.0250.1/", "http://192.168.0.1/", HostKind::IPv4, "192.168.0.1"},
    {"http://3232235521/", "http://192.168.0.1/", HostKind::IPv4, "192.168.0.1"},
    {"http://127.1/", "http://127.0.0.1/", HostKind::IPv4, "127.0.0.1"},
    {"http://0x7f.1./", "http://127.0.0.1/", HostKind::IPv4, "127.0.0.1"},
    {"http://0x/", "http://0.0.0.0/", HostKind::IPv4, "0.0.0.0"},
    {"http://%31%32%37.0.0.1/", "http://127.0.0.1/", HostKind::IPv4, "127.0.0.1"},
    {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1/", "http://127.0.0.1/", HostKind::IPv4, "127.0.0.1"},
    {"http://1.2.3.4.5/", nullptr},
    {"http://256.1.1.1/", nullptr},
    {"http://1.2.3.09/", nullptr},
    {"http://4294967296/", nullptr},
    {"http://sanvir.com.1/", nullptr},
    {"http://1.2.3.4x/", "http://1.2.3.4x/", HostKind::Domain, "1.2.3.4x"},
    {"http://0x1g/", "http://0x1g/", HostKind::Domain, "0x1g"},
    // IPv6: lower-case hex, the first longest zero run compressed, ports after the bracket.
    {"http://[::1]/", "http://[::1]/", HostKind::IPv6, "[::1]"},
    {"http://[2001:DB8::1]:8080/", "http://[2001:db8::1]:8080/", HostKind::IPv6, "[2001:db8::1]", "8080"},
    {"http://[0:0:0:0:0:ffff:7f00:1]/", "http://[::ffff:7f00:1]/", HostKind::IPv6, "[::ffff:7f00:1]"},
    {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/", HostKind::IPv6, "[::ffff:7f00:1]"},
    {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", HostKind::IPv6, "[1:0:0:2::3]"},
    {"http://[1:0:0:2:0:0:3:4]/", "http://[1::2:0:0:3:4]/", HostKind::IPv6, "[1::2:0:0:3:4]"},
    {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/", HostKind::IPv6, "[1:2:3:4:5:6:7:8]"},
    {"http://[::1/", nullptr},
    {"http://[1::2::3]/", nullptr},
    {"http://[::1]x/", nullptr},
    {"http://[1:2:3:4:5:6:7:8:9]/", nullptr},
    {"http://[::1.2.3]/", nullptr},
    // Hosts of other schemes are opaque and keep their case.
    {"sc://ExAmple.COM/", "sc://ExAmple.COM/", HostKind::Opaque, "ExAmple.COM"},
    {"sc://%41b/", "sc://%41b/", HostKind::Opaque, "%41b"},
    {"sc:///x", "sc:///x", HostKind::Empty, ""},
    {"sc://a b/", nullptr},
    // What the policies hand to the default handler, whole.
    {"mailto:someone@sanvir.com?subject=Hi there", "mailto:someone@sanvir.com?subject=Hi%20there"},
    {"tel:+966-1-234", "tel:+966-1-234"},
    {"file:///C:/Users/x.pdf", "file:///C:/Users/x.pdf", HostKind::Empty, ""},
    {"file://localhost/etc/hosts", "file:///etc/hosts", HostKind::Empty, ""},
    {"file://SERVER/share", "file://server/share", HostKind::Domain, "server"},
    {"about:blank", "about:blank"},
    {"data:text/html,<b>hi</b>", "data:text/html,<b>hi</b>"},
    // Clean-up of the input: outer spaces and controls, inner tabs and newlines,
    // backslashes in special URLs, malformed UTF-8.
    {"  \x01https://san\tvir.com/a\nb\r\n ", "https://sanvir.com/ab", HostKind::Domain, "sanvir.com"},
    {"https:\\\\sanvir.com\\a\\b", "https://sanvir.com/a/b", HostKind::Domain, "sanvir.com"},
    {"https:sanvir.com", "https://sanvir.com/", HostKind::Domain, "sanvir.com"},
    {"https://sanvir.com/\xFF?\xC3", "https://sanvir.com/%EF%BF%BD?%EF%BF%BD", HostKind::Domain, "sanvir.com"},
    {"https://sanvir.com/\xE2\x82", "https://sanvir.com/%EF%BF%BD", HostKind::Domain, "sanvir.com"},
    {"https://sanvir.com/\xED\xA0\x80", "https://sanvir.com/%EF%BF%BD%EF%BF%BD%EF%BF%BD", HostKind::Domain, "sanvir.com"},
    {"https://\xFFsanvir.com/", nullptr},
    {"https://sanvir.com/a/./b/../../c/%2e%2E/d", "https://sanvir.com/d", HostKind::Domain, "sanvir.com"},
    {"https://", nullptr},
    {"", nullptr},
    {"sanvir.com", nullptr},
};

TEST(UrlHosts, TableOfShapes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto url = Url::parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->host_kind(), c.kind);
    EXPECT_EQ(url->has_host(), c.kind != HostKind::None);
    EXPECT_EQ(url->hostname(), c.hostname);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->host(), std::string(c.hostname) + (*c.port ? std::string(":") + c.port : ""));
  }
}

TEST(UrlHosts, CredentialsAndPortComponents) {
  const auto url = Url::parse("https://us%20er:p@ss:w@SANVIR.com:8443/p?q#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->username(), "us%20er");
  EXPECT_EQ(url->password(), "p%40ss%3Aw");
  EXPECT_EQ(url->host(), "sanvir.com:8443");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->pathname(), "/p");
  EXPECT_EQ(url->search(), "?q");
  EXPECT_EQ(url->hash(), "#f");
  EXPECT_EQ(url->origin(), "https://sanvir.com:8443");
}

TEST(UrlHosts, OriginsOfTheSchemesThePoliciesSee) {
  const struct {
    const char* input;
    const char* origin;
  } cases[] = {
      {"https://WWW.sanvir.com:443/x", "https://www.sanvir.com"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"blob:https://sanvir.com/0b8e-uuid", "https://sanvir.com"},
      {"blob:file:///x", "null"},
      {"blob:about:blank", "null"},
      {"file:///C:/x", "null"},
      {"data:text/plain,x", "null"},
      {"mailto:a@b", "null"},
      {"sanvr://localhost/index.html", "null"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
  }
}

TEST(UrlHosts, ResolvesAgainstABase) {
  const auto base = Url::parse("https://www.sanvir.com/courses/fiqh/lesson?id=3#top");
  ASSERT_TRUE(base);
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"", "https://www.sanvir.com/courses/fiqh/lesson?id=3"},
      {"#part", "https://www.sanvir.com/courses/fiqh/lesson?id=3#part"},
      {"?id=4", "https://www.sanvir.com/courses/fiqh/lesson?id=4"},
      {"next", "https://www.sanvir.com/courses/fiqh/next"},
      {"../../about", "https://www.sanvir.com/about"},
      {"/search?q=ص", "https://www.sanvir.com/search?q=%D8%B5"},
      {"//youtube.com/embed/x", "https://youtube.com/embed/x"},
      {"http:x", "http://x/"},
      {"mailto:x@y", "mailto:x@y"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input, &*base);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  // An opaque-path base takes only a fragment.
  const auto mail = Url::parse("mailto:a@b?x");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(Url::parse("c", &*mail));
  const auto frag = Url::parse("#f", &*mail);
  ASSERT_TRUE(frag);
  EXPECT_EQ(frag->href(), "mailto:a@b?x#f");
  EXPECT_TRUE(frag->has_opaque_path());
}

TEST(UrlHosts, DefaultRecordIsEmptyAndSafeToRead) {
  const Url url;
  EXPECT_EQ(url.href(), "");
  EXPECT_EQ(url.scheme(), "");
  EXPECT_EQ(url.protocol(), "");
  EXPECT_EQ(url.hostname(), "");
  EXPECT_EQ(url.host(), "");
  EXPECT_EQ(url.pathname(), "");
  EXPECT_EQ(url.search(), "");
  EXPECT_EQ(url.hash(), "");
  EXPECT_FALSE(url.has_host());
  EXPECT_EQ(url.origin(), "null");
}

}  // namespace

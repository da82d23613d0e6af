/*
 * Checks how the proxy for a request is worked out and how certificate trust settings are judged,
 * on plain values that the cases hand in. On the system's side, an address and the settings give a
 * list of proxy entries, and that list becomes the one string libcurl takes, where an empty string
 * means a direct connection. The environment's proxy is found by a separate function that reads
 * variables through a callback, so a map can stand in for the process environment. The trust
 * decision shares nothing with the proxy code.
 */
#include "platform/system_network.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace vantel::platform {
namespace {

// The host comes back in lower case, without user, port, path or brackets. Colons inside the
// brackets belong to the host, so "[::1]:8080" gives "::1"; a text with no scheme gives an empty
// host.
TEST(UrlHost, TakesTheHostOutOfAnAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://Api.Example.TEST/api/new-version?x=1", "api.example.test"},
      {"http://127.0.0.1:18080/p", "127.0.0.1"},
      {"https://user:pw@cdn.example.test:8443", "cdn.example.test"},
      {"http://[::1]:8080/", "::1"},
      {"https://h.test#frag", "h.test"},
      {"no scheme", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << "case: " << url;
}

TEST(BypassesProxy, FollowsTheExceptionListAndKeepsLoopbackDirect) {
  SystemProxySettings settings;
  // The entries cover the different forms: "*.local" takes printer.local but not local itself,
  // ".intra.test" takes names at any depth below it, and "169.254/16" is a range with its last two
  // parts left out. " Spaced.Test " matches despite its blanks and capitals, and "bad/99" is no
  // usable range but must not upset the other entries.
  settings.exceptions = {"*.local",  "169.254/16",    "example.com",    "*.corp.test", ".intra.test",
                         "10.1.2.3", " Spaced.Test ", "192.168.0.0/16", "bad/99"};
  const std::pair<std::string, bool> cases[] = {
      {"localhost", true},    {"app.localhost", true}, {"127.0.0.1", true},        {"127.9.9.9", true},
      {"::1", true},          {"printer.local", true}, {"local", false},           {"169.254.10.20", true},
      {"169.255.0.1", false}, {"example.com", true},   {"www.example.com", false},  // a plain name is that host only
      {"a.corp.test", true},  {"corp.test", false},    {"x.y.intra.test", true},   {"10.1.2.3", true},
      {"10.1.2.30", false},   {"spaced.test", true},   {"192.168.200.1", true},    {"downloads.vantel.test", false},
      {"simple", false},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(bypasses_proxy(settings, host), expected) << "case: " << host;

  // The table above found "simple" going through the proxy with these same settings, so the flag
  // alone accounts for the new answer. A name with a dot in it is not simple.
  settings.exclude_simple_hostnames = true;
  EXPECT_TRUE(bypasses_proxy(settings, "simple"));
  EXPECT_FALSE(bypasses_proxy(settings, "not.simple"));
}

// The proxy libcurl would take from the environment, so that a connection
// that fails is known to be the proxy's.
TEST(EnvironmentProxy, FollowsLibcurlsVariablesAndNoProxy) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    std::string url;
    Env env;
    std::string proxy;
  };
  // Upper-case HTTP_PROXY is left out on purpose: under CGI a request's own Proxy header arrives
  // in that variable. In the no_proxy list a name matches whole labels, so "h.test" does not cover
  // "ah.test", and neither capitals nor a final dot in the host matter.
  const Case cases[] = {
      {"none", "https://h.test/", {}, ""},
      {"https_proxy", "https://h.test/", {{"https_proxy", "http://p:3128"}}, "http://p:3128"},
      {"HTTPS_PROXY", "https://h.test/", {{"HTTPS_PROXY", "http://P:1"}}, "http://P:1"},
      {"lower case first", "https://h.test/", {{"https_proxy", "http://a"}, {"HTTPS_PROXY", "http://b"}}, "http://a"},
      {"http_proxy for http", "http://h.test/", {{"http_proxy", "http://p"}}, "http://p"},
      {"never HTTP_PROXY", "http://h.test/", {{"HTTP_PROXY", "http://p"}}, ""},
      {"not the other scheme's", "https://h.test/", {{"http_proxy", "http://p"}}, ""},
      {"all_proxy", "https://h.test/", {{"all_proxy", "socks5h://s"}}, "socks5h://s"},
      {"ALL_PROXY", "http://h.test/", {{"ALL_PROXY", "http://all"}}, "http://all"},
      {"no_proxy host", "https://h.test/", {{"https_proxy", "http://p"}, {"no_proxy", "x.test, h.test"}}, ""},
      {"no_proxy domain", "https://a.h.test/", {{"https_proxy", "http://p"}, {"NO_PROXY", ".h.test"}}, ""},
      {"no_proxy not a suffix", "https://ah.test/", {{"https_proxy", "http://p"}, {"no_proxy", "h.test"}}, "http://p"},
      {"no_proxy star", "https://h.test/", {{"https_proxy", "http://p"}, {"no_proxy", "*"}}, ""},
      {"no_proxy range", "http://10.1.2.3/", {{"http_proxy", "http://p"}, {"no_proxy", "10.0.0.0/8"}}, ""},
      {"no_proxy case", "https://H.Test./", {{"https_proxy", "http://p"}, {"no_proxy", "h.TEST"}}, ""},
  };
  for (const Case& c : cases) {
    // Answers as getenv does, with null for a variable that is not set. The text belongs to the
    // case's map, which outlives the call.
    const auto variable = [&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(environment_proxy_for(c.url, variable), c.proxy) << "case: " << c.name;
  }
}

TEST(CurlProxy, FromTheSystemsFixedSettings) {
  SystemProxySettings all;
  // Each server has its own host and port, so the result shows which one was picked. The HTTPS
  // proxy is the one for https addresses; it is itself spoken to over plain http.
  all.http = ProxyServer{"web.proxy.test", 3128};
  all.https = ProxyServer{"secure.proxy.test", 3129};
  all.socks = ProxyServer{"socks.proxy.test", 1080};
  all.exceptions = {"*.bypass.test"};
  SystemProxySettings socks_only;
  // Port 0 means none was given, and the proxy string then carries no port. The socks5h scheme
  // leaves looking up the host name to the proxy.
  socks_only.socks = ProxyServer{"socks.proxy.test", 0};
  SystemProxySettings ipv6;
  ipv6.https = ProxyServer{"fd00::1", 8080};
  struct Case {
    const char* name;
    // Held by reference: the temporary in the last case lives as long as the array because braces
    // initialise an aggregate directly. With a constructor on this struct it would die at once and
    // leave the reference dangling.
    const SystemProxySettings& settings;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https uses the HTTPS proxy", all, "https://api.example.test/x", "http://secure.proxy.test:3129"},
      {"http uses the HTTP proxy", all, "http://api.example.test/x", "http://web.proxy.test:3128"},
      {"an exception goes direct", all, "https://dl.bypass.test/a.dmg", ""},
      {"loopback goes direct", all, "http://127.0.0.1:18080/api", ""},
      {"SOCKS when the protocol has none", socks_only, "https://api.example.test", "socks5h://socks.proxy.test"},
      {"IPv6 proxy in brackets", ipv6, "https://api.example.test", "http://[fd00::1]:8080"},
      {"nothing set is direct", SystemProxySettings{}, "https://api.example.test", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curl_proxy_string(fixed_proxies_for(c.settings, c.url)), c.expected) << "case: " << c.name;
  }
}

TEST(CurlProxy, FromAPacAnswerTheFirstUsableEntryWins) {
  using Entries = std::vector<ProxyEntry>;
  // Order decides: Direct in front gives an empty string even though a proxy follows, while the
  // same Direct behind a usable proxy is not reached.
  const std::pair<Entries, std::string> cases[] = {
      {{}, ""},
      {{{ProxyKind::Direct, "", 0}, {ProxyKind::Http, "p.test", 80}}, ""},
      {{{ProxyKind::Http, "p.test", 8080}, {ProxyKind::Direct, "", 0}}, "http://p.test:8080"},
      {{{ProxyKind::Https, "p.test", 443}}, "http://p.test:443"},
      {{{ProxyKind::Socks, "s.test", 1080}}, "socks5h://s.test:1080"},
      // An entry libcurl cannot use (no host, or one that would change the address) is skipped.
      {{{ProxyKind::Http, "", 0}, {ProxyKind::Http, "evil@p.test", 80}, {ProxyKind::Http, "ok.test", 81}},
       "http://ok.test:81"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(curl_proxy_string(cases[i].first), cases[i].second) << "case " << i;
  }
}

TEST(TrustDecision, FollowsTheFirstDecisiveSettingForTls) {
  using Settings = std::vector<TrustSetting>;
  // A setting whose flag is false is passed over, a 4 leaves the question open, and the first one
  // left decides: 4 then 1 ends as TrustedRoot, 3 then 1 stops at Denied. An empty list differs
  // from a list that decides nothing: the first is TrustedRoot, the second Undecided.
  const std::tuple<const char*, Settings, TrustDecision> cases[] = {
      {"no settings: always trusted as a root", {}, TrustDecision::TrustedRoot},
      {"trust root", {{true, 1}}, TrustDecision::TrustedRoot},
      {"trust as root", {{true, 2}}, TrustDecision::TrustedRoot},
      {"denied", {{true, 3}}, TrustDecision::Denied},
      {"unspecified only", {{true, 4}}, TrustDecision::Undecided},
      {"unspecified then trusted", {{true, 4}, {true, 1}}, TrustDecision::TrustedRoot},
      {"another policy's trust does not count", {{false, 1}}, TrustDecision::Undecided},
      {"another policy's denial does not count", {{false, 3}, {true, 1}}, TrustDecision::TrustedRoot},
      {"denied before trusted", {{true, 3}, {true, 1}}, TrustDecision::Denied},
  };
  for (const auto& [name, settings, expected] : cases)
    EXPECT_EQ(trust_decision(settings), expected) << "case: " << name;
}

}  // namespace
}  // namespace vantel::platform

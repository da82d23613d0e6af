#pragma once
#include <curl/curl.h>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantel::platform {

// Proxy and trust settings of the user's system, applied to every transfer.
// macOS: the system's proxy settings (a PAC file evaluated within a bounded
// time) and the roots trusted in the keychains, so that a company's proxy and
// TLS inspection work as they do in Safari. Elsewhere libcurl's own defaults
// stay (the environment's proxy variables, the system's CA bundle).
// Any thread; `url` is the address about to be fetched. The proxy it set
// (CURLOPT_PROXY), empty when it left libcurl's own choice.
std::string apply_system_network(CURL* handle, std::string_view url);

// ---- The pure parts, the same on every system ----

struct ProxyServer {
  std::string host;
  int port = 0;  // 0: the protocol's default
};

// The system's proxy settings for the protocols the installer uses
// (macOS: CFNetworkCopySystemProxySettings).
struct SystemProxySettings {
  std::optional<ProxyServer> http;        // used for http:// addresses
  std::optional<ProxyServer> https;       // used for https:// addresses
  std::optional<ProxyServer> socks;       // used when the protocol's own is not set
  std::string pac_url;                    // a proxy auto-configuration file; wins when set
  std::vector<std::string> exceptions;    // hosts and domains that bypass the proxies
  bool exclude_simple_hostnames = false;  // names without a dot bypass them too
};

enum class ProxyKind { Direct, Http, Https, Socks };

// One proxy to try, in the system's order (a PAC answer may list several).
struct ProxyEntry {
  ProxyKind kind = ProxyKind::Direct;
  std::string host;
  int port = 0;
};

// What comes before the first ':' of `url`, as written; empty when there is none.
std::string_view scheme_of(std::string_view url);
// The host of an absolute address, lower case, without brackets or port;
// empty when there is none.
std::string url_host(std::string_view url);
// True for loopback hosts (always reached directly, as browsers do) and when
// `host` matches an exception: a name ("example.com"), a wildcard
// ("*.example.com", "*.local"), a domain suffix (".example.com"), or an IPv4
// address or range ("10.0.0.1", "169.254/16", "192.168.0.0/16").
bool bypasses_proxy(const SystemProxySettings& settings, std::string_view host);
// The fixed proxies for `url` when no PAC file is set: the protocol's own,
// else SOCKS, else a direct connection.
std::vector<ProxyEntry> fixed_proxies_for(const SystemProxySettings& settings, std::string_view url);
// CURLOPT_PROXY for the first usable entry: "http://host:port" for an HTTP or
// HTTPS proxy (both are reached with CONNECT), "socks5h://host:port" for SOCKS;
// empty for a direct connection or when no entry is usable.
std::string curl_proxy_string(std::span<const ProxyEntry> entries);

// The proxy libcurl takes from the environment for `url` (its rules: no_proxy
// or NO_PROXY first, then the scheme's <scheme>_proxy, for https also
// HTTPS_PROXY, then all_proxy or ALL_PROXY); empty for a direct connection.
// `variable` reads one environment variable (nullptr when unset).
std::string environment_proxy_for(std::string_view url, const std::function<const char*(const char*)>& variable);

// macOS trust settings (SecTrustSettingsCopyTrustSettings) of one certificate
// in the admin or user domain, reduced to what decides TLS server trust.
struct TrustSetting {
  bool applies_to_tls = true;  // no policy given, or the SSL policy
  int result = 1;              // kSecTrustSettingsResult; 1 when the entry gives none
};
enum class TrustDecision { TrustedRoot, Denied, Undecided };
// An empty list means "always trust as a root"; otherwise the first entry
// that applies to TLS with a decisive result wins (1 and 2 trust, 3 denies,
// 4 passes on).
TrustDecision trust_decision(std::span<const TrustSetting> settings);

}  // namespace vantel::platform

/*
 * Works out which proxy a URL should use and whether a certificate's trust settings accept it,
 * purely from the values passed in. With system settings, fixed_proxies_for checks the bypass
 * rules and lists candidates, and curl_proxy_string turns the first usable one into text for
 * libcurl. The environment route is separate: environment_proxy_for goes through the no_proxy list
 * before it reads a proxy variable. Both routes take the host from url_host, lower case and
 * without brackets, and the matchers compare it as it is.
 */
#include "platform/system_network.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "platform/ascii_case.hpp"

namespace vantel::platform {

namespace {

bool ends_with_label(std::string_view host, std::string_view domain) {
  // The dot before the suffix must be there: "a.example.com" matches "example.com", while
  // "badexample.com" and "example.com" itself do not. The size test comes first so that the index
  // cannot wrap below zero.
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// An IPv4 address with 1 to 4 parts ("169.254" is 169.254.0.0), as a number.
std::optional<std::uint32_t> ipv4_prefix(std::string_view text, int* parts_out = nullptr) {
  std::uint32_t value = 0;
  int parts = 0;
  while (!text.empty()) {
    auto dot = text.find('.');
    auto part = text.substr(0, dot);
    unsigned number = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // from_chars stops at the first non-digit, so comparing `end` rejects "1a". A fifth part must
    // fail here, before the shift below would get a negative count.
    if (part.empty() || error != std::errc{} || end != part.data() + part.size() || number > 255 || parts == 4) {
      return std::nullopt;
    }
    // The first part lands in the top byte, so "169.254" becomes 0xA9FE0000.
    value |= number << (8 * (3 - parts));
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
    // Rejects a trailing dot; otherwise "10." would pass as one part.
    if (text.empty()) return std::nullopt;
  }
  if (parts == 0) return std::nullopt;
  if (parts_out) *parts_out = parts;
  return value;
}

bool matches_range(std::string_view host, std::string_view pattern) {
  auto slash = pattern.find('/');
  int parts = 0;
  auto base = ipv4_prefix(pattern.substr(0, slash), &parts);
  int full_parts = 0;
  auto address = ipv4_prefix(host, &full_parts);
  // The host needs all four parts, so names and IPv6 addresses never match a range.
  if (!base || !address || full_parts != 4) return false;
  int bits = parts * 8;
  if (slash != std::string_view::npos) {
    auto length = pattern.substr(slash + 1);
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bits);
    if (error != std::errc{} || end != length.data() + length.size() || bits < 0 || bits > 32) return false;
  } else if (parts != 4) {
    return false;  // "10.1" alone is not an address
  }
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (*address & mask) == (*base & mask);
}

// Only the pattern is lowered and trimmed; `host` must already be lower case.
bool matches_exception(std::string_view host, std::string pattern) {
  pattern = ascii_lowered(pattern);
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
  if (pattern.empty()) return false;
  if (pattern == "*") return true;
  // Matches names below the domain but not the domain itself: "*.example.com" leaves "example.com"
  // to the proxy.
  if (pattern.starts_with("*.")) return ends_with_label(host, std::string_view(pattern).substr(2));
  if (pattern.starts_with(".")) return ends_with_label(host, std::string_view(pattern).substr(1));
  if (pattern.find_first_not_of("0123456789./") == std::string::npos) return matches_range(host, pattern);
  // A plain name matches exactly, unlike a no_proxy entry, which also covers its subdomains.
  return host == pattern;
}

std::string server_string(std::string_view scheme, const ProxyEntry& entry) {
  std::string out(scheme);
  out += "://";
  // A colon marks an IPv6 address, whose brackets keep it apart from the port: "::1" with port
  // 1080 gives "[::1]:1080".
  const bool ipv6 = entry.host.find(':') != std::string::npos;
  if (ipv6) out += '[';
  out += entry.host;
  if (ipv6) out += ']';
  if (entry.port > 0) out += ":" + std::to_string(entry.port);
  return out;
}

// One entry of no_proxy: "*", a host or domain (a leading dot optional) or an
// IP address, IPv4 also with a prefix length.
bool matches_no_proxy_entry(std::string_view host, std::string_view entry) {
  while (entry.starts_with('.')) entry.remove_prefix(1);
  if (entry.empty()) return false;
  if (entry == "*") return true;
  // Hosts from url_host carry no brackets, so an entry such as "[::1]" must lose its own to match.
  if (entry.starts_with('[') && entry.ends_with(']')) entry = entry.substr(1, entry.size() - 2);
  const std::string pattern = ascii_lowered(entry);
  if (pattern.find_first_not_of("0123456789./") == std::string::npos) return matches_range(host, pattern);
  return host == pattern || ends_with_label(host, pattern);
}

}  // namespace

std::string environment_proxy_for(std::string_view url, const std::function<const char*(const char*)>& variable) {
  auto value = [&](const std::string& name) -> std::string_view {
    const char* found = variable(name.c_str());
    return found ? std::string_view(found) : std::string_view{};
  };
  std::string host = url_host(url);
  while (host.ends_with('.')) host.pop_back();
  std::string_view no_proxy = value("no_proxy");
  if (no_proxy.empty()) no_proxy = value("NO_PROXY");
  // Splitting at each comma or space turns "a, b" into "a", an empty entry and "b"; the empty one
  // matches nothing.
  while (!no_proxy.empty()) {
    const size_t end = no_proxy.find_first_of(", ");
    if (matches_no_proxy_entry(host, no_proxy.substr(0, end))) return {};
    if (end == std::string_view::npos) break;
    no_proxy.remove_prefix(end + 1);
  }
  const std::string scheme = ascii_lowered(scheme_of(url));
  std::string_view proxy = value(scheme + "_proxy");
  // Never HTTP_PROXY: a CGI program's environment carries the client's Proxy header under that name.
  if (proxy.empty() && scheme == "https") proxy = value("HTTPS_PROXY");
  if (proxy.empty()) proxy = value("all_proxy");
  if (proxy.empty()) proxy = value("ALL_PROXY");
  return std::string(proxy);
}

std::string_view scheme_of(std::string_view url) {
  const size_t colon = url.find(':');
  return colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
}

std::string url_host(std::string_view url) {
  auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  auto rest = url.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    auto close = rest.find(']');
    return close == std::string_view::npos ? std::string{} : ascii_lowered(rest.substr(1, close - 1));
  }
  return ascii_lowered(rest.substr(0, rest.find(':')));
}

bool bypasses_proxy(const SystemProxySettings& settings, std::string_view host) {
  if (host.empty() || host == "localhost" || host.ends_with(".localhost") || host == "::1" ||
      matches_range(host, "127.0.0.0/8")) {
    return true;
  }
  // An IPv6 address such as "fe80::1" has no dot either; the colon test keeps it from counting as
  // a simple name.
  if (settings.exclude_simple_hostnames && host.find('.') == std::string_view::npos &&
      host.find(':') == std::string_view::npos) {
    return true;
  }
  return std::ranges::any_of(settings.exceptions,
                             [&](const std::string& pattern) { return matches_exception(host, pattern); });
}

std::vector<ProxyEntry> fixed_proxies_for(const SystemProxySettings& settings, std::string_view url) {
  const auto scheme = ascii_lowered(scheme_of(url));
  if (bypasses_proxy(settings, url_host(url))) return {ProxyEntry{}};
  // The nullopt branch makes this expression a temporary copy, which the const reference keeps
  // alive until the function returns.
  const auto& own = scheme == "https" ? settings.https : scheme == "http" ? settings.http : std::nullopt;
  // A server with an empty host counts as not set and falls through to SOCKS.
  if (own && !own->host.empty()) {
    return {ProxyEntry{scheme == "https" ? ProxyKind::Https : ProxyKind::Http, own->host, own->port}};
  }
  if (settings.socks && !settings.socks->host.empty()) {
    return {ProxyEntry{ProxyKind::Socks, settings.socks->host, settings.socks->port}};
  }
  return {ProxyEntry{}};
}

std::string curl_proxy_string(std::span<const ProxyEntry> entries) {
  for (const auto& entry : entries) {
    // Order matters: a direct entry ends the search even if proxies follow it.
    if (entry.kind == ProxyKind::Direct) return {};
    // These characters would change how the resulting proxy address is parsed, so the entry is
    // skipped and the next one tried.
    if (entry.host.empty() || entry.host.find_first_of("/@ ") != std::string::npos) continue;
    // Both kinds of web proxy are spoken to in plain HTTP; an https:// address
    // goes through them with CONNECT.
    return server_string(entry.kind == ProxyKind::Socks ? "socks5h" : "http", entry);
  }
  return {};
}

TrustDecision trust_decision(std::span<const TrustSetting> settings) {
  if (settings.empty()) return TrustDecision::TrustedRoot;
  for (const auto& setting : settings) {
    // A list whose entries all concern other policies ends as Undecided, unlike an empty list,
    // which is trusted.
    if (!setting.applies_to_tls) continue;
    if (setting.result == 1 || setting.result == 2) return TrustDecision::TrustedRoot;
    if (setting.result == 3) return TrustDecision::Denied;
  }
  return TrustDecision::Undecided;
}

}  // namespace vantel::platform

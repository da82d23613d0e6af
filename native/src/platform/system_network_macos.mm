// macOS: the system's proxy settings and the keychains' trusted roots, handed
// to libcurl for each transfer.
#include "platform/system_network.hpp"

#include <CFNetwork/CFNetwork.h>
#import <Foundation/Foundation.h>
#include <Security/Security.h>
#include <mutex>
#include <string>
#include <vector>

namespace vantel::platform {

namespace {

// A PAC file that is slow to load or to run must not hold up the download.
constexpr CFTimeInterval kPacLimitSeconds = 5;

NSString* ns_string(std::string_view text) {
  return [[[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding] autorelease];
}

std::string text_of(id value) {
  if (![value isKindOfClass:[NSString class]]) return {};
  const char* bytes = [static_cast<NSString*>(value) UTF8String];  // NULL when it cannot be converted
  return bytes ? bytes : "";
}

int number_of(id value, int fallback = 0) {
  return [value isKindOfClass:[NSNumber class]] ? [static_cast<NSNumber*>(value) intValue] : fallback;
}

id value_of(NSDictionary* dictionary, CFStringRef key) { return [dictionary objectForKey:(NSString*)key]; }

std::optional<ProxyServer> server_of(NSDictionary* settings, CFStringRef enable, CFStringRef host, CFStringRef port) {
  if (number_of(value_of(settings, enable)) == 0) return std::nullopt;
  ProxyServer server{text_of(value_of(settings, host)), number_of(value_of(settings, port))};
  if (server.host.empty()) return std::nullopt;
  return server;
}

SystemProxySettings read_proxy_settings(NSDictionary* system) {
  SystemProxySettings settings;
  if (system == nil) return settings;
  settings.http = server_of(system, kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy, kCFNetworkProxiesHTTPPort);
  settings.https =
      server_of(system, kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy, kCFNetworkProxiesHTTPSPort);
  settings.socks =
      server_of(system, kCFNetworkProxiesSOCKSEnable, kCFNetworkProxiesSOCKSProxy, kCFNetworkProxiesSOCKSPort);
  if (number_of(value_of(system, kCFNetworkProxiesProxyAutoConfigEnable)) != 0) {
    settings.pac_url = text_of(value_of(system, kCFNetworkProxiesProxyAutoConfigURLString));
  }
  id exceptions = value_of(system, kCFNetworkProxiesExceptionsList);
  if ([exceptions isKindOfClass:[NSArray class]]) {
    for (id exception in static_cast<NSArray*>(exceptions)) settings.exceptions.push_back(text_of(exception));
  }
  settings.exclude_simple_hostnames = number_of(value_of(system, kCFNetworkProxiesExcludeSimpleHostnames)) != 0;
  return settings;
}

bool auto_discovery_on(NSDictionary* system) {
  return number_of(value_of(system, kCFNetworkProxiesProxyAutoDiscoveryEnable)) != 0;
}

ProxyEntry entry_of(NSDictionary* proxy) {
  ProxyEntry entry;
  id type = value_of(proxy, kCFProxyTypeKey);
  if ([type isEqual:(NSString*)kCFProxyTypeHTTP]) {
    entry.kind = ProxyKind::Http;
  } else if ([type isEqual:(NSString*)kCFProxyTypeHTTPS]) {
    entry.kind = ProxyKind::Https;
  } else if ([type isEqual:(NSString*)kCFProxyTypeSOCKS]) {
    entry.kind = ProxyKind::Socks;
  } else if ([type isEqual:(NSString*)kCFProxyTypeNone]) {
    return entry;
  } else {
    return ProxyEntry{ProxyKind::Http, "", 0};  // a kind libcurl cannot use: skipped
  }
  entry.host = text_of(value_of(proxy, kCFProxyHostNameKey));
  entry.port = number_of(value_of(proxy, kCFProxyPortNumberKey));
  return entry;
}

struct PacOutcome {
  bool done = false;
  bool failed = false;
  std::vector<ProxyEntry> entries;
};

void pac_finished(void* client, CFArrayRef proxies, CFErrorRef error) {
  auto* outcome = static_cast<PacOutcome*>(client);
  outcome->done = true;
  if (error != nullptr || proxies == nullptr) {
    outcome->failed = true;
  } else {
    for (id proxy in (NSArray*)proxies) {
      if ([proxy isKindOfClass:[NSDictionary class]]) outcome->entries.push_back(entry_of(proxy));
    }
  }
  CFRunLoopStop(CFRunLoopGetCurrent());
}

// CFNetwork's PAC evaluation is not safe on two threads at once (a download
// and a report may want it together), and its first run may fail unless the
// proxy machinery was set up by CFNetworkCopyProxiesForURL before: one lock
// for every evaluation, and one warm-up call ahead of the first.
std::mutex& pac_lock() {
  static std::mutex lock;
  return lock;
}

void warm_up_proxy_support(NSURL* target) {
  static std::once_flag once;
  std::call_once(once, [target] {
    CFArrayRef ignored = CFNetworkCopyProxiesForURL((CFURLRef)target, (CFDictionaryRef) @{});
    if (ignored != nullptr) CFRelease(ignored);
  });
}

// The PAC file's answer for `url`, run on this thread's run loop in a private
// mode for at most kPacLimitSeconds (plus the wait for another thread's
// evaluation); nothing when it fails or takes longer.
std::optional<std::vector<ProxyEntry>> evaluate_pac(NSURL* script, std::string_view url) {
  NSURL* target = [NSURL URLWithString:ns_string(url)];
  if (script == nil || target == nil) return std::nullopt;
  std::lock_guard lock(pac_lock());
  warm_up_proxy_support(target);
  PacOutcome outcome;
  CFStreamClientContext context = {0, &outcome, nullptr, nullptr, nullptr};
  CFRunLoopSourceRef source =
      CFNetworkExecuteProxyAutoConfigurationURL((CFURLRef)script, (CFURLRef)target, &pac_finished, &context);
  if (source == nullptr) return std::nullopt;
  CFStringRef mode = (CFStringRef) @"com.vantel-pd.vantel-installer.pac";
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  CFRunLoopAddSource(loop, source, mode);
  const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + kPacLimitSeconds;
  while (!outcome.done) {
    const CFTimeInterval left = deadline - CFAbsoluteTimeGetCurrent();
    if (left <= 0) break;
    CFRunLoopRunInMode(mode, left, false);
  }
  // Once invalidated the source never calls back into this frame.
  CFRunLoopRemoveSource(loop, source, mode);
  CFRunLoopSourceInvalidate(source);
  CFRelease(source);
  if (!outcome.done || outcome.failed) return std::nullopt;
  return outcome.entries;
}

// Automatic proxy discovery (WPAD): CFNetwork finds the PAC file itself. Its
// answer for `url` lists proxies in the system's order, a discovered PAC file
// among them as an entry to run; one that fails is passed over. Nothing when
// there is no answer.
std::optional<std::vector<ProxyEntry>> discovered_proxies(NSDictionary* system, std::string_view url) {
  NSURL* target = [NSURL URLWithString:ns_string(url)];
  if (target == nil) return std::nullopt;
  CFArrayRef answer = nullptr;
  {
    std::lock_guard lock(pac_lock());
    answer = CFNetworkCopyProxiesForURL((CFURLRef)target, (CFDictionaryRef)system);
  }
  if (answer == nullptr) return std::nullopt;
  std::vector<ProxyEntry> entries;
  for (id proxy in (NSArray*)answer) {
    if (![proxy isKindOfClass:[NSDictionary class]]) continue;
    if ([value_of(proxy, kCFProxyTypeKey) isEqual:(NSString*)kCFProxyTypeAutoConfigurationURL]) {
      id script = value_of(proxy, kCFProxyAutoConfigurationURLKey);  // a CFURL
      if (![script isKindOfClass:[NSURL class]]) continue;
      if (auto answered = evaluate_pac(static_cast<NSURL*>(script), url)) {
        entries.insert(entries.end(), answered->begin(), answered->end());
      }
      continue;
    }
    entries.push_back(entry_of(proxy));
  }
  CFRelease(answer);
  return entries;
}

std::vector<TrustSetting> reduced_settings(NSArray* settings) {
  std::vector<TrustSetting> reduced;
  for (id entry in settings) {
    if (![entry isKindOfClass:[NSDictionary class]]) continue;
    TrustSetting setting;
    id policy = value_of(entry, kSecTrustSettingsPolicy);
    if (policy != nil) {
      CFDictionaryRef properties = SecPolicyCopyProperties((SecPolicyRef)policy);
      setting.applies_to_tls = properties != nullptr && [value_of((NSDictionary*)properties, kSecPolicyOid)
                                                            isEqual:(NSString*)kSecPolicyAppleSSL];
      if (properties != nullptr) CFRelease(properties);
    }
    setting.result = number_of(value_of(entry, kSecTrustSettingsResult), kSecTrustSettingsResultTrustRoot);
    reduced.push_back(setting);
  }
  return reduced;
}

// The system's anchors plus the roots an administrator or the user trusts
// (a company's inspection CA), less those they distrust, as PEM.
std::string trusted_roots_pem() {
  NSMutableArray* roots = [NSMutableArray array];
  NSMutableArray* denied = [NSMutableArray array];
  CFArrayRef anchors = nullptr;
  if (SecTrustCopyAnchorCertificates(&anchors) == errSecSuccess && anchors != nullptr) {
    [roots addObjectsFromArray:(NSArray*)anchors];
    CFRelease(anchors);
  }
  for (SecTrustSettingsDomain domain : {kSecTrustSettingsDomainAdmin, kSecTrustSettingsDomainUser}) {
    CFArrayRef certificates = nullptr;
    if (SecTrustSettingsCopyCertificates(domain, &certificates) != errSecSuccess || certificates == nullptr) continue;
    for (id certificate in (NSArray*)certificates) {
      CFArrayRef settings = nullptr;
      if (SecTrustSettingsCopyTrustSettings((SecCertificateRef)certificate, domain, &settings) != errSecSuccess) {
        continue;
      }
      const auto decision = trust_decision(reduced_settings(settings ? (NSArray*)settings : @[]));
      if (settings != nullptr) CFRelease(settings);
      if (decision == TrustDecision::TrustedRoot) [roots addObject:certificate];
      if (decision == TrustDecision::Denied) [denied addObject:certificate];
    }
    CFRelease(certificates);
  }
  [roots removeObjectsInArray:denied];
  if ([roots count] == 0) return {};
  CFDataRef pem = nullptr;
  if (SecItemExport((CFArrayRef)roots, kSecFormatPEMSequence, 0, nullptr, &pem) != errSecSuccess || pem == nullptr) {
    return {};
  }
  std::string out(reinterpret_cast<const char*>(CFDataGetBytePtr(pem)), static_cast<std::size_t>(CFDataGetLength(pem)));
  CFRelease(pem);
  return out;
}

}  // namespace

std::string apply_system_network(CURL* handle, std::string_view url) {
  @autoreleasepool {
    CFDictionaryRef raw = CFNetworkCopySystemProxySettings();
    NSDictionary* system = (NSDictionary*)raw;  // toll-free bridged; nil when there are none
    const auto settings = read_proxy_settings(system);
    auto entries = fixed_proxies_for(settings, url);
    if (!bypasses_proxy(settings, url_host(url))) {
      // A PAC file that fails answers like a browser's: the fixed settings, else direct.
      if (!settings.pac_url.empty()) {
        if (auto answer = evaluate_pac([NSURL URLWithString:ns_string(settings.pac_url)], url)) {
          entries = std::move(*answer);
        }
      } else if (auto_discovery_on(system)) {
        if (auto answer = discovered_proxies(system, url); answer && !answer->empty()) entries = std::move(*answer);
      }
    }
    if (raw != nullptr) CFRelease(raw);
    // With no system proxy, libcurl's own choice (the environment's variables) stays.
    const auto proxy = curl_proxy_string(entries);
    if (!proxy.empty()) {
      curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
    }
    // The system libcurl's TLS library reads only /etc/ssl/cert.pem, which
    // lacks roots added to the keychains. Exported once: walking the keychains
    // for every transfer (each report, each retry) would repeat the same work.
    static const std::string pem = trusted_roots_pem();
    if (!pem.empty()) {
      // libcurl copies the blob and never writes to it.
      curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
      curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    return proxy;
  }
}

}  // namespace vantel::platform

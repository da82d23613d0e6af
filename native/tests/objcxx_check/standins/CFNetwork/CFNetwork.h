// Stand-in for the parts of Apple's CFNetwork (CFProxySupport.h, CFStream.h)
// that the system proxy code uses, from Apple's documentation. Syntax check only.
#pragma once
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

// The layout that version 0 stands for. info comes back to the result callback as its client
// argument; with retain and release null, its owner must keep it alive until the callback has run.
typedef struct {
  CFIndex version;
  void* info;
  void* (*retain)(void* info);
  void (*release)(void* info);
  CFStringRef (*copyDescription)(void* info);
} CFStreamClientContext;

// A non-null error means the script gave no usable list, so test it before reading proxyList. Both
// objects are borrowed: retain what must outlive the call.
typedef void (*CFProxyAutoConfigurationResultCallback)(void* client, CFArrayRef proxyList, CFErrorRef error);

CFDictionaryRef CFNetworkCopySystemProxySettings(void);
// The list is in order of preference. An entry of type kCFProxyTypeAutoConfigurationURL names a
// script, not a proxy, and has to go through the function below first.
CFArrayRef CFNetworkCopyProxiesForURL(CFURLRef url, CFDictionaryRef proxySettings);
// The answer is asynchronous: nothing arrives until the returned source is added to a run loop and
// that loop runs in the same mode.
CFRunLoopSourceRef CFNetworkExecuteProxyAutoConfigurationURL(CFURLRef proxyAutoConfigURL, CFURLRef targetURL,
                                                             CFProxyAutoConfigurationResultCallback cb,
                                                             CFStreamClientContext* clientContext);

// Keys of the system settings dictionary.
extern const CFStringRef kCFNetworkProxiesHTTPEnable;
extern const CFStringRef kCFNetworkProxiesHTTPProxy;
extern const CFStringRef kCFNetworkProxiesHTTPPort;
extern const CFStringRef kCFNetworkProxiesHTTPSEnable;
extern const CFStringRef kCFNetworkProxiesHTTPSProxy;
extern const CFStringRef kCFNetworkProxiesHTTPSPort;
extern const CFStringRef kCFNetworkProxiesSOCKSEnable;
extern const CFStringRef kCFNetworkProxiesSOCKSProxy;
extern const CFStringRef kCFNetworkProxiesSOCKSPort;
extern const CFStringRef kCFNetworkProxiesProxyAutoConfigEnable;
extern const CFStringRef kCFNetworkProxiesProxyAutoConfigURLString;
extern const CFStringRef kCFNetworkProxiesProxyAutoDiscoveryEnable;
extern const CFStringRef kCFNetworkProxiesExceptionsList;
extern const CFStringRef kCFNetworkProxiesExcludeSimpleHostnames;

// Keys and values of one proxy of a PAC answer.
extern const CFStringRef kCFProxyTypeKey;
extern const CFStringRef kCFProxyHostNameKey;
extern const CFStringRef kCFProxyPortNumberKey;
extern const CFStringRef kCFProxyAutoConfigurationURLKey;  // a CFURL, with kCFProxyTypeAutoConfigurationURL
// Means a direct connection, so such an entry carries no host or port to read.
extern const CFStringRef kCFProxyTypeNone;
extern const CFStringRef kCFProxyTypeHTTP;
extern const CFStringRef kCFProxyTypeHTTPS;
extern const CFStringRef kCFProxyTypeSOCKS;
extern const CFStringRef kCFProxyTypeAutoConfigurationURL;

#ifdef __cplusplus
}
#endif

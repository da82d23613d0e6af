#include "shell/cocoa/asset_scheme.hpp"

#include <string>

#include "shell/cocoa/objc_ref.hpp"
#include "shell/page_protocol.hpp"

using vantel::shell::cocoa::ns_string;
using vantel::shell::cocoa::ObjcRef;
using vantel::shell::cocoa::utf8_of;

@implementation VantelAssetSchemeHandler

- (instancetype)initWithTable:(const vantel::shell::AssetTable*)table {
  self = [super init];
  if (self != nil) m_table = table;
  return self;
}

- (BOOL)isLive:(id<WKURLSchemeTask>)task {
  return m_live_tasks.contains((__bridge const void*)task);
}

- (void)task:(id<WKURLSchemeTask>)task failWith:(const std::string&)text {
  if (![self isLive:task]) return;
  m_live_tasks.erase((__bridge const void*)task);
  NSDictionary* info = [NSDictionary dictionaryWithObject:ns_string(text) forKey:NSLocalizedDescriptionKey];
  [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain code:NSURLErrorFileDoesNotExist userInfo:info]];
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  (void)webView;
  m_live_tasks.insert((__bridge const void*)task);
  NSURL* url = [[task request] URL];
  if (url == nil || !vantel::shell::is_app_origin(utf8_of([url absoluteString]))) {
    [self task:task failWith:"unknown host"];
    return;
  }
  // NSURL's path is already percent-decoded; the origin itself has an empty one.
  std::string path = utf8_of([url path]);
  if (path.empty()) path = "/";
  const auto* asset = vantel::shell::lookup_asset(*m_table, path);
  if (asset == nullptr) {
    [self task:task failWith:"the page has no index.html"];
    return;
  }
  auto bytes = vantel::shell::decompress_asset(*asset);
  if (!bytes) {
    [self task:task failWith:bytes.error()];
    return;
  }
  // The page's fetch() sees the header fields, not the response's MIME type.
  NSDictionary* headers = [NSDictionary
      dictionaryWithObjectsAndKeys:ns_string(vantel::shell::content_type_for(asset->path)), @"Content-Type",
                                   ns_string(std::to_string(bytes->size())), @"Content-Length", nil];
  auto response = ObjcRef<NSHTTPURLResponse>::adopt([[NSHTTPURLResponse alloc] initWithURL:url
                                                                                statusCode:200
                                                                               HTTPVersion:@"HTTP/1.1"
                                                                              headerFields:headers]);
  [task didReceiveResponse:response.get()];
  [task didReceiveData:[NSData dataWithBytes:bytes->data() length:bytes->size()]];
  [task didFinish];
  m_live_tasks.erase((__bridge const void*)task);
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  (void)webView;
  m_live_tasks.erase((__bridge const void*)task);
}

@end

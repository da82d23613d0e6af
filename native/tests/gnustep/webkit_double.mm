// A WebKit double for the GNUstep build (GNUstep has no WebKit): the classes
// the Cocoa backend uses, declared as Apple documents them in the stand-in
// header <WebKit/WebKit.h>, with a scripted page instead of a web engine.
//
// What it does as WebKit does: a load asks the navigation delegate first and
// then fetches the document through the scheme handler registered for its
// scheme; the view copies its configuration (the copy shares the content
// controller); the content controller keeps its script message handlers and
// refuses a second handler of one name in one world; a script message carries
// the posting frame and its origin; a scheme task refuses calls once finished
// or stopped; a decision handler must be called exactly once; window.open
// without a user gesture is blocked unless the preferences allow it, else the
// UI delegate is asked; delegates are held weakly. Every callback into the
// backend comes on a later turn of the main run loop.
//
// What the page does instead of running JavaScript: it records the user
// scripts and the evaluated scripts. A page-world script injected at document
// start that posts on a channel counts as the bridge (invoke() goes through
// it); a script in another world that posts on a channel from its load
// handler posts once the document has loaded (the first-frame watcher). The
// shell's settle and dispatch scripts are read back as the bridge would.
#include "gnustep/webkit_double.hpp"

#import <WebKit/WebKit.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

NSString* ns(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }
std::string utf8(NSString* text) { return text == nil ? std::string() : std::string([text UTF8String]); }

// On a later turn of the main run loop in its common modes, as WebKit calls back.
void later(id target, SEL selector, id argument) {
  NSArray* modes =
      [NSArray arrayWithObjects:NSDefaultRunLoopMode, NSModalPanelRunLoopMode, NSEventTrackingRunLoopMode, nil];
  [[NSRunLoop mainRunLoop] performSelector:selector target:target argument:argument order:0 modes:modes];
}

[[noreturn]] void contract_broken(NSString* what) {
  [NSException raise:NSInternalInconsistencyException format:@"WebKit double: %@", what];
  __builtin_unreachable();
}

}  // namespace

// ---------------------------------------------------------------------------
@implementation WKSecurityOrigin
- (instancetype)initWithProtocol:(NSString*)protocol host:(NSString*)host port:(NSInteger)port {
  self = [super init];
  if (self != nil) {
    m_protocol = [protocol copy];
    m_host = [host copy];
    m_port = port;
  }
  return self;
}
- (void)dealloc {
  [m_protocol release];
  [m_host release];
  [super dealloc];
}
- (NSString*)protocol {
  return m_protocol;
}
- (NSString*)host {
  return m_host;
}
- (NSInteger)port {
  return m_port;
}
@end

@implementation WKFrameInfo
- (instancetype)initMain:(BOOL)main
                 request:(NSURLRequest*)request
                  origin:(WKSecurityOrigin*)origin
                    view:(WKWebView*)view {
  self = [super init];
  if (self != nil) {
    m_main = main;
    m_request = [request copy];
    m_origin = [origin retain];
    m_view = view;
  }
  return self;
}
- (void)dealloc {
  [m_request release];
  [m_origin release];
  [super dealloc];
}
- (id)copyWithZone:(NSZone*)zone {
  (void)zone;
  return [self retain];  // immutable
}
- (BOOL)isMainFrame {
  return m_main;
}
- (NSURLRequest*)request {
  return m_request;
}
- (WKSecurityOrigin*)securityOrigin {
  return m_origin;
}
- (WKWebView*)webView {
  return m_view;
}
@end

@implementation WKScriptMessage
- (instancetype)initWithBody:(id)body view:(WKWebView*)view frame:(WKFrameInfo*)frame name:(NSString*)name {
  self = [super init];
  if (self != nil) {
    m_body = [body copy];
    m_view = view;
    m_frame = [frame copy];
    m_name = [name copy];
  }
  return self;
}
- (void)dealloc {
  [m_body release];
  [m_frame release];
  [m_name release];
  [super dealloc];
}
- (id)body {
  return m_body;
}
- (WKWebView*)webView {
  return m_view;
}
- (WKFrameInfo*)frameInfo {
  return m_frame;
}
- (NSString*)name {
  return m_name;
}
@end

@implementation WKContentWorld
- (instancetype)initWithName:(NSString*)name {
  self = [super init];
  if (self != nil) m_name = [name copy];
  return self;
}
- (void)dealloc {
  [m_name release];
  [super dealloc];
}
+ (WKContentWorld*)pageWorld {
  static WKContentWorld* world = [[WKContentWorld alloc] initWithName:nil];
  return world;
}
+ (WKContentWorld*)defaultClientWorld {
  static WKContentWorld* world = [[WKContentWorld alloc] initWithName:@""];
  return world;
}
// One world per name for the life of the process.
+ (WKContentWorld*)worldWithName:(NSString*)name {
  static NSMutableDictionary* worlds = [[NSMutableDictionary alloc] init];
  WKContentWorld* world = [worlds objectForKey:name];
  if (world == nil) {
    world = [[[WKContentWorld alloc] initWithName:name] autorelease];
    [worlds setObject:world forKey:name];
  }
  return world;
}
- (NSString*)name {
  return m_name;
}
@end

@implementation WKUserScript
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly {
  return [self initWithSource:source
                injectionTime:injectionTime
             forMainFrameOnly:forMainFrameOnly
               inContentWorld:[WKContentWorld pageWorld]];
}
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly
                inContentWorld:(WKContentWorld*)contentWorld {
  self = [super init];
  if (self != nil) {
    m_source = [source copy];
    m_time = injectionTime;
    m_main_only = forMainFrameOnly;
    m_world = [contentWorld retain];
  }
  return self;
}
- (void)dealloc {
  [m_source release];
  [m_world release];
  [super dealloc];
}
- (id)copyWithZone:(NSZone*)zone {
  (void)zone;
  return [self retain];
}
- (NSString*)source {
  return m_source;
}
- (WKUserScriptInjectionTime)injectionTime {
  return m_time;
}
- (BOOL)isForMainFrameOnly {
  return m_main_only;
}
- (WKContentWorld*)vantel_world {
  return m_world;
}
@end

// These classes keep nothing worth archiving: decoding gives a fresh default.
// clang-format off
#define VANTEL_STATELESS_SECURE_CODING \
  + (BOOL)supportsSecureCoding { return YES; } \
  - (void)encodeWithCoder:(NSCoder*)coder { (void)coder; } \
  - (instancetype)initWithCoder:(NSCoder*)coder { (void)coder; return [self init]; }
// clang-format on

// Handlers are keyed by world and name; the controller holds them strongly.
@implementation WKUserContentController
VANTEL_STATELESS_SECURE_CODING
- (instancetype)init {
  self = [super init];
  if (self != nil) {
    m_scripts = [[NSMutableArray alloc] init];
    m_handlers = [[NSMutableDictionary alloc] init];
  }
  return self;
}
- (void)dealloc {
  [m_scripts release];
  [m_handlers release];
  [super dealloc];
}
static NSString* handler_key(WKContentWorld* world, NSString* name) {
  NSString* world_name = [world name] == nil ? @"" : [world name];
  if (world == [WKContentWorld pageWorld]) world_name = @"<page>";
  return [NSString stringWithFormat:@"%@\n%@", world_name, name];
}
- (NSArray<WKUserScript*>*)userScripts {
  return [[m_scripts copy] autorelease];
}
- (void)addUserScript:(WKUserScript*)userScript {
  [m_scripts addObject:userScript];
}
- (void)removeAllUserScripts {
  [m_scripts removeAllObjects];
}
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)handler name:(NSString*)name {
  [self addScriptMessageHandler:handler contentWorld:[WKContentWorld pageWorld] name:name];
}
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)handler
                   contentWorld:(WKContentWorld*)world
                           name:(NSString*)name {
  NSString* key = handler_key(world, name);
  if ([m_handlers objectForKey:key] != nil) {
    [NSException raise:NSInvalidArgumentException
                format:@"Attempt to add script message handler with name '%@' when one already exists.", name];
  }
  [m_handlers setObject:handler forKey:key];
}
- (void)removeScriptMessageHandlerForName:(NSString*)name {
  [self removeScriptMessageHandlerForName:name contentWorld:[WKContentWorld pageWorld]];
}
- (void)removeScriptMessageHandlerForName:(NSString*)name contentWorld:(WKContentWorld*)world {
  [m_handlers removeObjectForKey:handler_key(world, name)];
}
- (id<WKScriptMessageHandler>)vantel_handlerFor:(NSString*)name world:(WKContentWorld*)world {
  return [m_handlers objectForKey:handler_key(world, name)];
}
@end

@implementation WKPreferences
VANTEL_STATELESS_SECURE_CODING
- (BOOL)javaScriptCanOpenWindowsAutomatically {
  return m_open_windows;
}
- (void)setJavaScriptCanOpenWindowsAutomatically:(BOOL)value {
  m_open_windows = value;
}
@end

@implementation WKWebViewConfiguration
VANTEL_STATELESS_SECURE_CODING
- (instancetype)init {
  self = [super init];
  if (self != nil) {
    m_content = [[WKUserContentController alloc] init];
    m_preferences = [[WKPreferences alloc] init];
    m_scheme_handlers = [[NSMutableDictionary alloc] init];
  }
  return self;
}
- (void)dealloc {
  [m_content release];
  [m_preferences release];
  [m_scheme_handlers release];
  [super dealloc];
}
// The copy shares the content controller and the scheme handlers.
- (id)copyWithZone:(NSZone*)zone {
  WKWebViewConfiguration* copy = [[WKWebViewConfiguration allocWithZone:zone] init];
  [copy setUserContentController:m_content];
  [copy setPreferences:m_preferences];
  [copy->m_scheme_handlers addEntriesFromDictionary:m_scheme_handlers];
  return copy;
}
- (WKUserContentController*)userContentController {
  return m_content;
}
- (void)setUserContentController:(WKUserContentController*)controller {
  [controller retain];
  [m_content release];
  m_content = controller;
}
- (WKPreferences*)preferences {
  return m_preferences;
}
- (void)setPreferences:(WKPreferences*)preferences {
  [preferences retain];
  [m_preferences release];
  m_preferences = preferences;
}
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)handler forURLScheme:(NSString*)scheme {
  static NSSet* builtin = [[NSSet alloc]
      initWithObjects:@"http", @"https", @"file", @"about", @"data", @"blob", @"ws", @"wss", @"javascript", nil];
  NSString* lower = [scheme lowercaseString];
  if ([builtin containsObject:lower]) {
    [NSException raise:NSInvalidArgumentException
                format:@"'%@' is a URL scheme that WKWebView handles natively", scheme];
  }
  if ([m_scheme_handlers objectForKey:lower] != nil) {
    [NSException raise:NSInvalidArgumentException
                format:@"URL scheme '%@' already has a registered URL scheme handler", scheme];
  }
  [m_scheme_handlers setObject:handler forKey:lower];
}
- (id<WKURLSchemeHandler>)urlSchemeHandlerForURLScheme:(NSString*)scheme {
  return [m_scheme_handlers objectForKey:[scheme lowercaseString]];
}
@end

@implementation WKNavigationAction
- (instancetype)initWithRequest:(NSURLRequest*)request
                           type:(WKNavigationType)type
                         source:(WKFrameInfo*)source
                         target:(WKFrameInfo*)target {
  self = [super init];
  if (self != nil) {
    m_request = [request copy];
    m_type = type;
    m_source = [source retain];
    m_target = [target retain];
  }
  return self;
}
- (void)dealloc {
  [m_source release];
  [m_target release];
  [m_request release];
  [super dealloc];
}
- (WKFrameInfo*)sourceFrame {
  return m_source;
}
- (WKFrameInfo*)targetFrame {
  return m_target;
}
- (WKNavigationType)navigationType {
  return m_type;
}
- (NSURLRequest*)request {
  return m_request;
}
@end

@implementation WKWindowFeatures
@end

@implementation WKNavigation
@end

// ---------------------------------------------------------------------------
// The page's side: what a test reads and what the scripted page remembers.
struct VantelPageRecord {
  std::string url;
  bool loaded = false;
  bool has_bridge = false;
  std::string bridge_channel;
  std::vector<vantel::test::webkit::InjectedScript> scripts;
  std::vector<vantel::test::webkit::Served> served;
  std::vector<std::string> evaluated;
  std::vector<vantel::test::webkit::Settled> settled;
  std::vector<vantel::test::webkit::Dispatched> dispatched;
  std::vector<std::string> allowed;
  std::vector<std::string> refused;
  std::uint64_t next_call = 1;
};

namespace {

// The channel a script posts on, if any.
std::string posted_channel(const std::string& source) {
  static const std::regex pattern(R"(messageHandlers\.([A-Za-z0-9_]+)\.postMessage|messageHandlers\.([A-Za-z0-9_]+);)");
  std::smatch match;
  if (!std::regex_search(source, match, pattern)) return {};
  return match[1].matched ? match[1].str() : match[2].str();
}

// The shell's scripts, read as the bridge's settle() and dispatch() take them.
void read_script(VantelPageRecord& page, const std::string& script) {
  static const std::string prefix = "window.__VANTEL_INTERNAL__&&window.__VANTEL_INTERNAL__.";
  if (!script.starts_with(prefix) || !script.ends_with(");")) return;
  std::string call = script.substr(prefix.size(), script.size() - prefix.size() - 2);
  try {
    if (call.starts_with("settle(")) {
      auto args = nlohmann::json::parse("[" + call.substr(7) + "]");
      page.settled.push_back({args.at(0).get<std::uint64_t>(), args.at(1).get<bool>(), args.at(2)});
    } else if (call.starts_with("dispatch(")) {
      auto args = nlohmann::json::parse("[" + call.substr(9) + "]");
      page.dispatched.push_back({args.at(0).get<std::string>(), args.at(1)});
    }
  } catch (const nlohmann::json::exception&) {
    // A page would throw on a malformed script; it reads as nothing here too.
  }
}

// A program run with VANTEL_WEBKIT_DOUBLE_LOG set (the installer end to end)
// appends what its page loaded and was sent there, one JSON object a line.
void log_page(const nlohmann::json& entry) {
  const char* path = std::getenv("VANTEL_WEBKIT_DOUBLE_LOG");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", entry.dump().c_str());
    std::fclose(file);
  }
}

}  // namespace

// A decision handler's bookkeeping: it must be called exactly once.
@interface VantelDoubleDecision : NSObject {
 @public
  int m_calls;
  NSString* m_what;
}
@end
@implementation VantelDoubleDecision
- (void)dealloc {
  if (m_calls == 0)
    contract_broken([NSString stringWithFormat:@"the decision handler for %@ was never called", m_what]);
  [m_what release];
  [super dealloc];
}
@end

@interface VantelDoubleSchemeTask : NSObject <WKURLSchemeTask> {
 @public
  NSURLRequest* m_request;
  WKWebView* m_view;  // weak: the view owns its tasks
  BOOL m_done;
  BOOL m_main_document;
  NSURLResponse* m_response;
  NSMutableData* m_data;
}
@end

@interface WKWebView ()
- (void)vantel_task:(VantelDoubleSchemeTask*)task finished:(NSError*)error;
@end

@implementation VantelDoubleSchemeTask
- (void)dealloc {
  [m_request release];
  [m_response release];
  [m_data release];
  [super dealloc];
}
- (NSURLRequest*)request {
  return m_request;
}
- (void)check {
  if (m_done) contract_broken(@"this task has already been finished or stopped");
}
- (void)didReceiveResponse:(NSURLResponse*)response {
  [self check];
  if (m_response != nil) contract_broken(@"a response was already received");
  m_response = [response retain];
}
- (void)didReceiveData:(NSData*)data {
  [self check];
  if (m_response == nil) contract_broken(@"data came before the response");
  if (m_data == nil) m_data = [[NSMutableData alloc] init];
  [m_data appendData:data];
}
- (void)didFinish {
  [self check];
  if (m_response == nil) contract_broken(@"finished without a response");
  m_done = YES;
  [m_view vantel_task:self finished:nil];
}
- (void)didFailWithError:(NSError*)error {
  [self check];
  m_done = YES;
  [m_view vantel_task:self finished:error];
}
@end

static NSMutableArray* live_views() {
  static NSMutableArray* views = [[NSMutableArray alloc] init];  // weak entries: NSValue
  return views;
}

@implementation WKWebView

- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration {
  self = [super initWithFrame:frame];
  if (self != nil) {
    m_configuration = [configuration copy];
    m_tasks = [[NSMutableArray alloc] init];
    m_page = new VantelPageRecord();
    [live_views() addObject:[NSValue valueWithNonretainedObject:self]];
  }
  return self;
}

- (void)dealloc {
  NSMutableArray* views = live_views();
  for (NSUInteger i = [views count]; i > 0; --i) {
    if ([[views objectAtIndex:i - 1] nonretainedObjectValue] == self) [views removeObjectAtIndex:i - 1];
  }
  [self stopLoading];
  [m_tasks release];
  [m_configuration release];
  [m_url release];
  [m_under_page release];
  delete m_page;
  [super dealloc];
}

- (WKWebViewConfiguration*)configuration {
  return [[m_configuration copy] autorelease];
}
- (id<WKNavigationDelegate>)navigationDelegate {
  return m_navigation_delegate;
}
- (void)setNavigationDelegate:(id<WKNavigationDelegate>)delegate {
  m_navigation_delegate = delegate;
}
- (id<WKUIDelegate>)UIDelegate {
  return m_ui_delegate;
}
- (void)setUIDelegate:(id<WKUIDelegate>)delegate {
  m_ui_delegate = delegate;
}
- (NSURL*)URL {
  return m_url;
}
- (BOOL)allowsMagnification {
  return m_magnification;
}
- (void)setAllowsMagnification:(BOOL)value {
  m_magnification = value;
}
- (NSColor*)underPageBackgroundColor {
  return m_under_page;
}
- (void)setUnderPageBackgroundColor:(NSColor*)colour {
  [m_under_page release];
  m_under_page = [colour copy];
}

- (VantelPageRecord*)vantel_page {
  return m_page;
}

- (WKFrameInfo*)vantel_mainFrame {
  NSURL* url = m_url;
  WKSecurityOrigin* origin =
      [[[WKSecurityOrigin alloc] initWithProtocol:url ? [url scheme] : @""
                                             host:url ? [url host] : @""
                                             port:url && [url port] ? [[url port] integerValue] : 0] autorelease];
  return [[[WKFrameInfo alloc] initMain:YES
                                request:url ? [NSURLRequest requestWithURL:url] : nil
                                 origin:origin
                                   view:self] autorelease];
}

// Asks the navigation delegate, then goes on with `allowed` or `refused`.
- (void)vantel_decide:(WKNavigationAction*)action then:(void (^)(BOOL allowed))next {
  id<WKNavigationDelegate> delegate = m_navigation_delegate;
  std::string url = utf8([[[action request] URL] absoluteString]);
  if (delegate == nil || ![delegate respondsToSelector:@selector(webView:
                                                           decidePolicyForNavigationAction:decisionHandler:)]) {
    m_page->allowed.push_back(url);
    next(YES);
    return;
  }
  VantelDoubleDecision* decision = [[[VantelDoubleDecision alloc] init] autorelease];
  decision->m_what = [ns(url) retain];
  VantelPageRecord* page = m_page;
  [delegate webView:self
      decidePolicyForNavigationAction:action
                      decisionHandler:^(WKNavigationActionPolicy policy) {
                        if (++decision->m_calls > 1) contract_broken(@"a decision handler was called twice");
                        const bool allowed = policy == WKNavigationActionPolicyAllow;
                        (allowed ? page->allowed : page->refused).push_back(url);
                        next(allowed);
                      }];
}

- (WKNavigation*)loadRequest:(NSURLRequest*)request {
  later(self, @selector(vantel_navigate:), [[request copy] autorelease]);
  return [[[WKNavigation alloc] init] autorelease];
}

- (void)vantel_navigate:(NSURLRequest*)request {
  WKNavigationAction* action = [[[WKNavigationAction alloc] initWithRequest:request
                                                                       type:WKNavigationTypeOther
                                                                     source:[self vantel_mainFrame]
                                                                     target:[self vantel_mainFrame]] autorelease];
  [self vantel_decide:action
                 then:^(BOOL allowed) {
                   if (allowed) [self vantel_start:request mainDocument:YES];
                 }];
}

- (void)vantel_start:(NSURLRequest*)request mainDocument:(BOOL)main {
  id<WKURLSchemeHandler> handler = [m_configuration urlSchemeHandlerForURLScheme:[[request URL] scheme]];
  if (handler == nil) {
    // No network here: a document of another scheme loads as an empty page.
    if (main) [self vantel_commit:[request URL]];
    return;
  }
  VantelDoubleSchemeTask* task = [[[VantelDoubleSchemeTask alloc] init] autorelease];
  task->m_request = [request copy];
  task->m_view = self;
  task->m_main_document = main;
  [m_tasks addObject:task];
  [handler webView:self startURLSchemeTask:task];
}

- (void)vantel_task:(VantelDoubleSchemeTask*)task finished:(NSError*)error {
  vantel::test::webkit::Served served;
  served.url = utf8([[task->m_request URL] absoluteString]);
  if (error != nil) {
    served.error = utf8([error localizedDescription]);
  } else if ([task->m_response isKindOfClass:[NSHTTPURLResponse class]]) {
    NSHTTPURLResponse* response = static_cast<NSHTTPURLResponse*>(task->m_response);
    served.status = static_cast<int>([response statusCode]);
    served.content_type = utf8([[response allHeaderFields] objectForKey:@"Content-Type"]);
    served.content_length = utf8([[response allHeaderFields] objectForKey:@"Content-Length"]);
  } else {
    served.status = 200;
    served.content_type = utf8([task->m_response MIMEType]);
  }
  if (task->m_data != nil) served.body.assign(static_cast<const char*>([task->m_data bytes]), [task->m_data length]);
  m_page->served.push_back(served);
  const BOOL main = task->m_main_document;
  NSURL* url = [[[task->m_request URL] retain] autorelease];
  [m_tasks removeObjectIdenticalTo:task];
  if (main && error == nil) later(self, @selector(vantel_commit:), url);
}

// The document is in: its user scripts run, then its load event fires.
- (void)vantel_commit:(NSURL*)url {
  [m_url release];
  m_url = [url copy];
  VantelPageRecord& page = *m_page;
  page.url = utf8([url absoluteString]);
  page.scripts.clear();
  page.has_bridge = false;
  const bool own_scheme = [m_configuration urlSchemeHandlerForURLScheme:[url scheme]] != nil;
  for (WKUserScript* script in [[m_configuration userContentController] userScripts]) {
    WKContentWorld* world = [script vantel_world];
    vantel::test::webkit::InjectedScript injected{
        utf8([script source]), [script injectionTime] == WKUserScriptInjectionTimeAtDocumentStart,
        [script isForMainFrameOnly] == YES, world == [WKContentWorld pageWorld] ? "" : utf8([world name])};
    if (own_scheme && world == [WKContentWorld pageWorld] && injected.at_document_start) {
      if (auto channel = posted_channel(injected.source); !channel.empty()) {
        page.has_bridge = true;
        page.bridge_channel = channel;
      }
    }
    page.scripts.push_back(std::move(injected));
  }
  page.loaded = true;
  log_page(nlohmann::json{{"loaded", page.url}, {"bridge", page.has_bridge}});
  later(self, @selector(vantel_loadEvent), nil);
}

// Scripts of other worlds that post from the load event (after two frames) do so now.
- (void)vantel_loadEvent {
  for (WKUserScript* script in [[m_configuration userContentController] userScripts]) {
    WKContentWorld* world = [script vantel_world];
    std::string source = utf8([script source]);
    if (world == [WKContentWorld pageWorld] || source.find("addEventListener('load'") == std::string::npos) continue;
    std::string channel = posted_channel(source);
    if (!channel.empty()) [self vantel_post:@"" channel:ns(channel) world:world frame:[self vantel_mainFrame]];
  }
}

- (BOOL)vantel_post:(id)body channel:(NSString*)channel world:(WKContentWorld*)world frame:(WKFrameInfo*)frame {
  WKUserContentController* controller = [m_configuration userContentController];
  id<WKScriptMessageHandler> handler = [controller vantel_handlerFor:channel world:world];
  if (handler == nil) return NO;
  WKScriptMessage* message = [[[WKScriptMessage alloc] initWithBody:body view:self frame:frame
                                                               name:channel] autorelease];
  NSArray* delivery = [NSArray arrayWithObjects:controller, message, world, nil];
  later(self, @selector(vantel_deliver:), delivery);
  return YES;
}

- (void)vantel_deliver:(NSArray*)delivery {
  WKUserContentController* controller = [delivery objectAtIndex:0];
  WKScriptMessage* message = [delivery objectAtIndex:1];
  id<WKScriptMessageHandler> handler = [controller vantel_handlerFor:[message name] world:[delivery objectAtIndex:2]];
  // Removed in the meantime: the message is dropped, as WebKit drops it.
  if (handler != nil) [handler userContentController:controller didReceiveScriptMessage:message];
}

- (WKNavigation*)reload {
  if (m_url != nil) [self loadRequest:[NSURLRequest requestWithURL:m_url]];
  return [[[WKNavigation alloc] init] autorelease];
}

- (void)stopLoading {
  NSArray* tasks = [[m_tasks copy] autorelease];
  [m_tasks removeAllObjects];
  for (VantelDoubleSchemeTask* task in tasks) {
    if (task->m_done) continue;
    task->m_done = YES;
    id<WKURLSchemeHandler> handler = [m_configuration urlSchemeHandlerForURLScheme:[[task->m_request URL] scheme]];
    [handler webView:self stopURLSchemeTask:task];
  }
}

- (void)evaluateJavaScript:(NSString*)script completionHandler:(void (^)(id result, NSError* error))completion {
  std::string text = utf8(script);
  m_page->evaluated.push_back(text);
  const auto dispatched = m_page->dispatched.size();
  read_script(*m_page, text);
  if (m_page->dispatched.size() > dispatched) {
    const auto& event = m_page->dispatched.back();
    log_page(nlohmann::json{{"event", event.event}, {"payload", event.payload}});
  }
  if (completion != nil) {
    void (^copied)(id, NSError*) = [[completion copy] autorelease];
    later(self, @selector(vantel_complete:), copied);
  }
}

- (void)vantel_complete:(id)completion {
  ((void (^)(id, NSError*))completion)(nil, nil);
}

- (void)vantel_click:(NSString*)url newWindow:(BOOL)new_window {
  NSURLRequest* request = [NSURLRequest requestWithURL:[NSURL URLWithString:url]];
  WKNavigationAction* action =
      [[[WKNavigationAction alloc] initWithRequest:request
                                              type:WKNavigationTypeLinkActivated
                                            source:[self vantel_mainFrame]
                                            target:new_window ? nil : [self vantel_mainFrame]] autorelease];
  [self vantel_decide:action
                 then:^(BOOL allowed) {
                   if (!allowed) return;
                   if (new_window) {
                     [self vantel_openWindowFor:action];
                   } else {
                     [self vantel_start:request mainDocument:YES];
                   }
                 }];
}

- (void)vantel_openWindowFor:(WKNavigationAction*)action {
  id<WKUIDelegate> delegate = m_ui_delegate;
  if (![delegate respondsToSelector:@selector(webView:
                                        createWebViewWithConfiguration:forNavigationAction:windowFeatures:)])
    return;
  WKWindowFeatures* features = [[[WKWindowFeatures alloc] init] autorelease];
  WKWebView* created = [delegate webView:self
          createWebViewWithConfiguration:[self configuration]
                     forNavigationAction:action
                          windowFeatures:features];
  if (created != nil) m_page->allowed.push_back("new window: " + utf8([[[action request] URL] absoluteString]));
}

- (void)vantel_windowOpen:(NSString*)url gesture:(BOOL)gesture {
  if (!gesture && ![[m_configuration preferences] javaScriptCanOpenWindowsAutomatically]) return;  // a blocked pop-up
  NSURLRequest* request = [NSURLRequest requestWithURL:[NSURL URLWithString:url]];
  WKNavigationAction* action = [[[WKNavigationAction alloc] initWithRequest:request
                                                                       type:WKNavigationTypeOther
                                                                     source:[self vantel_mainFrame]
                                                                     target:nil] autorelease];
  [self vantel_openWindowFor:action];
}

@end

// ---------------------------------------------------------------------------
namespace vantel::test::webkit {

namespace {

WKWebView* newest_view() {
  NSValue* entry = [live_views() lastObject];
  return entry == nil ? nil : static_cast<WKWebView*>([entry nonretainedObjectValue]);
}

const VantelPageRecord* record() {
  WKWebView* view = newest_view();
  return view == nil ? nullptr : [view vantel_page];
}

template <class T>
T read(T VantelPageRecord::*member) {
  const VantelPageRecord* page = record();
  return page == nullptr ? T{} : page->*member;
}

}  // namespace

bool has_page() { return newest_view() != nil; }
std::string page_url() { return read(&VantelPageRecord::url); }
bool document_loaded() { return read(&VantelPageRecord::loaded); }
std::vector<InjectedScript> injected_scripts() { return read(&VantelPageRecord::scripts); }
std::vector<Served> served() { return read(&VantelPageRecord::served); }
std::vector<std::string> evaluated() { return read(&VantelPageRecord::evaluated); }
std::vector<Settled> settled() { return read(&VantelPageRecord::settled); }
std::vector<Dispatched> dispatched() { return read(&VantelPageRecord::dispatched); }
std::vector<std::string> allowed_navigations() { return read(&VantelPageRecord::allowed); }
std::vector<std::string> refused_navigations() { return read(&VantelPageRecord::refused); }

void fetch(const std::string& path) {
  WKWebView* view = newest_view();
  if (view == nil || [view URL] == nil) return;
  NSURL* url = [NSURL URLWithString:ns(path) relativeToURL:[view URL]];
  [view vantel_start:[NSURLRequest requestWithURL:[url absoluteURL]] mainDocument:NO];
}

std::optional<std::uint64_t> invoke(const std::string& method, const nlohmann::json& params) {
  WKWebView* view = newest_view();
  if (view == nil) return std::nullopt;
  VantelPageRecord& page = *[view vantel_page];
  if (!page.has_bridge) return std::nullopt;
  const std::uint64_t id = page.next_call++;
  nlohmann::json envelope{{"id", id}, {"method", method}, {"params", params}};
  if (![view vantel_post:ns(envelope.dump())
                 channel:ns(page.bridge_channel)
                   world:[WKContentWorld pageWorld]
                   frame:[view vantel_mainFrame]]) {
    return std::nullopt;
  }
  return id;
}

bool post_message(const std::string& channel, const std::string& body, const Poster& poster) {
  WKWebView* view = newest_view();
  if (view == nil) return false;
  WKSecurityOrigin* origin = [[[WKSecurityOrigin alloc] initWithProtocol:ns(poster.protocol)
                                                                    host:ns(poster.host)
                                                                    port:poster.port] autorelease];
  WKFrameInfo* frame = [[[WKFrameInfo alloc] initMain:poster.main_frame ? YES : NO request:nil origin:origin
                                                 view:view] autorelease];
  return [view vantel_post:ns(body) channel:ns(channel) world:[WKContentWorld pageWorld] frame:frame] == YES;
}

void click_link(const std::string& url, bool new_window) {
  [newest_view() vantel_click:ns(url) newWindow:new_window ? YES : NO];
}

void window_open(const std::string& url, bool user_gesture) {
  [newest_view() vantel_windowOpen:ns(url) gesture:user_gesture ? YES : NO];
}

}  // namespace vantel::test::webkit

// Stand-in for the parts of Apple's WebKit framework that the Cocoa backend
// uses, written from Apple's documentation (WKWebView, WKWebViewConfiguration,
// WKUserContentController, WKURLSchemeHandler, WKNavigationDelegate,
// WKUIDelegate). For the syntax check on Linux and, with the WebKit double
// (native/tests/gnustep/), the GNUstep build; never shipped.
#pragma once
#import <AppKit/AppKit.h>

// The GNUstep build's runtime has fragile instance variables: the double
// declares its own here (native/tests/gnustep/webkit_double_ivars.h). Empty
// for the syntax check, as Apple's headers show none.
#ifdef VANTEL_WEBKIT_DOUBLE
#define VANTEL_WEBKIT_IVARS(cls) {VANTEL_IVARS_##cls}
#else
// With the double, the class name is pasted on, so WKFrameInfo gives {VANTEL_IVARS_WKFrameInfo}; a
// class that uses this macro therefore needs a matching definition there.
#define VANTEL_WEBKIT_IVARS(cls)
#endif

// WKFrameInfo and WKScriptMessage point back to the view, whose own interface has to come last
// because it needs the configuration and both delegate protocols.
@class WKWebView;
@class WKFrameInfo;
@class WKWindowFeatures;

// WKSecurityOrigin (macOS 10.11)
@interface WKSecurityOrigin : NSObject VANTEL_WEBKIT_IVARS(WKSecurityOrigin)
@property(nonatomic, readonly, copy) NSString* protocol;
@property(nonatomic, readonly, copy) NSString* host;
@property(nonatomic, readonly) NSInteger port;
@end

// WKFrameInfo (macOS 10.10)
@interface WKFrameInfo : NSObject <NSCopying> VANTEL_WEBKIT_IVARS(WKFrameInfo)
@property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
@property(nonatomic, readonly, copy) NSURLRequest* request;
@property(nonatomic, readonly) WKSecurityOrigin* securityOrigin;
// Weak, so holding a frame info does not keep its view alive; this reads nil once the view is
// gone.
@property(nonatomic, readonly, weak) WKWebView* webView;
@end

// WKScriptMessage (macOS 10.10)
@interface WKScriptMessage : NSObject VANTEL_WEBKIT_IVARS(WKScriptMessage)
@property(nonatomic, readonly, copy) id body;
@property(nonatomic, readonly, weak) WKWebView* webView;
// Tells which frame posted the message. Through its mainFrame and securityOrigin a handler can
// tell the top page from an embedded one.
@property(nonatomic, readonly, copy) WKFrameInfo* frameInfo;
@property(nonatomic, readonly, copy) NSString* name;
@end

@class WKUserContentController;

// The content controller keeps a strong reference to its handler. A handler that also owns the web
// view forms a cycle, which lasts until the handler is removed by name.
@protocol WKScriptMessageHandler <NSObject>
@required
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;
@end

typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  // Start runs before the page's own scripts, so what it defines is there for them; End runs once
  // the document is parsed.
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd
};

// WKContentWorld (macOS 11)
@interface WKContentWorld : NSObject VANTEL_WEBKIT_IVARS(WKContentWorld)
@property(class, nonatomic, readonly) WKContentWorld* pageWorld;
// A world has its own JavaScript globals but shares the DOM, so a script here and the page's
// scripts do not see each other's variables.
@property(class, nonatomic, readonly) WKContentWorld* defaultClientWorld;
+ (WKContentWorld*)worldWithName:(NSString*)name;
@property(nonatomic, readonly, copy) NSString* name;
@end

@interface WKUserScript : NSObject <NSCopying> VANTEL_WEBKIT_IVARS(WKUserScript)
@property(nonatomic, readonly, copy) NSString* source;
@property(nonatomic, readonly) WKUserScriptInjectionTime injectionTime;
@property(nonatomic, readonly, getter=isForMainFrameOnly) BOOL forMainFrameOnly;
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly
                inContentWorld:(WKContentWorld*)contentWorld;
// The initializer without a content world puts the script into pageWorld, next to the page's own
// code.
@end

@interface WKUserContentController : NSObject <NSSecureCoding> VANTEL_WEBKIT_IVARS(WKUserContentController)
@property(nonatomic, readonly, copy) NSArray<WKUserScript*>* userScripts;
- (void)addUserScript:(WKUserScript*)userScript;
- (void)removeAllUserScripts;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;
- (void)removeScriptMessageHandlerForName:(NSString*)name;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler
                   contentWorld:(WKContentWorld*)world
                           name:(NSString*)name;
- (void)removeScriptMessageHandlerForName:(NSString*)name contentWorld:(WKContentWorld*)contentWorld;
// A handler is registered per name and world: the forms without a world act on pageWorld, and
// removal has to name the world used when adding. Adding a name twice in one world raises an
// exception.
@end

// WKURLSchemeTask / WKURLSchemeHandler (macOS 10.13)
@protocol WKURLSchemeTask <NSObject>
@property(nonatomic, readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
// The order is fixed: a response, then any number of data pieces, then either didFinish or
// didFailWithError. WebKit raises an exception when a call comes out of turn.
@end

@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
// After stopURLSchemeTask the handler must not call that task again, or WebKit raises an
// exception. Work still running for it has to notice the stop first.
@end

@interface WKPreferences : NSObject <NSSecureCoding> VANTEL_WEBKIT_IVARS(WKPreferences)
@property(nonatomic) BOOL javaScriptCanOpenWindowsAutomatically;
@end

@interface WKWebViewConfiguration : NSObject <NSSecureCoding, NSCopying> VANTEL_WEBKIT_IVARS(WKWebViewConfiguration)
@property(nonatomic, strong) WKUserContentController* userContentController;
@property(nonatomic, strong) WKPreferences* preferences;
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler forURLScheme:(NSString*)urlScheme;
- (id<WKURLSchemeHandler>)urlSchemeHandlerForURLScheme:(NSString*)urlScheme;
// The view copies its configuration when it is created, so scheme handlers have to be set before
// that. Setting one for a scheme WebKit serves itself, such as https, raises an exception.
@end

typedef NS_ENUM(NSInteger, WKNavigationType) {
  // Counts up from 0 to 4 for FormResubmitted, while Other is -1, so the value cannot serve as an
  // array index unchecked.
  WKNavigationTypeLinkActivated,
  WKNavigationTypeFormSubmitted,
  WKNavigationTypeBackForward,
  WKNavigationTypeReload,
  WKNavigationTypeFormResubmitted,
  WKNavigationTypeOther = -1,
};

typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  // Cancel is 0, so a zeroed policy value refuses the navigation.
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
};

@interface WKNavigationAction : NSObject VANTEL_WEBKIT_IVARS(WKNavigationAction)
@property(nonatomic, readonly, copy) WKFrameInfo* sourceFrame;
// Sending isMainFrame to nil yields NO, so a new window looks like a subframe unless nil is tested
// first.
@property(nonatomic, readonly, copy) WKFrameInfo* targetFrame;  // nil for a new window
@property(nonatomic, readonly) WKNavigationType navigationType;
@property(nonatomic, readonly, copy) NSURLRequest* request;
@end

@interface WKWindowFeatures : NSObject
@end

@interface WKNavigation : NSObject
@end

@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView;
// The decision handler must be called exactly once on every path, later if need be; WebKit raises
// an exception when it is dropped uncalled.
@end

@protocol WKUIDelegate <NSObject>
@optional
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
// Returning nil opens no window. A view that is returned must have been created with the
// configuration passed in.
@end

@interface WKWebView : NSView VANTEL_WEBKIT_IVARS(WKWebView)
@property(nonatomic, readonly, copy) WKWebViewConfiguration* configuration;
// Neither delegate is retained by the view, so something else has to own them for as long as the
// view should call them.
@property(nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
@property(nonatomic, weak) id<WKUIDelegate> UIDelegate;
@property(nonatomic, readonly, copy) NSURL* URL;
@property(nonatomic) BOOL allowsMagnification;
@property(nonatomic, copy) NSColor* underPageBackgroundColor;  // macOS 12
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;
- (WKNavigation*)loadRequest:(NSURLRequest*)request;
- (WKNavigation*)reload;
- (void)stopLoading;
- (void)evaluateJavaScript:(NSString*)javaScriptString completionHandler:(void (^)(id result, NSError* error))completionHandler;
@end

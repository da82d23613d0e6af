// The WebKit double's instance variables, spliced into the stand-in
// <WebKit/WebKit.h> declarations (the GCC runtime has no non-fragile ones).
// Forced ahead of every file of the GNUstep build with VANTEL_WEBKIT_DOUBLE.
#pragma once

// Each macro here expands to the member declarations of the class its name ends in, ready to stand
// inside that class's instance variable block. Forward declarations are enough for the object
// members, since they are held by pointer or id. The plain value types, such as NSInteger,
// WKUserScriptInjectionTime and WKNavigationType, are not declared here, so they must be known
// wherever a macro is expanded.
@class NSColor;
@class NSMutableArray;
@class NSMutableDictionary;
@class NSString;
@class NSURL;
@class NSURLRequest;
@class WKContentWorld;
@class WKFrameInfo;
@class WKPreferences;
@class WKSecurityOrigin;
@class WKUserContentController;
@class WKWebView;
@class WKWebViewConfiguration;
@protocol WKNavigationDelegate;
@protocol WKUIDelegate;
struct VantelPageRecord;

#define VANTEL_IVARS_WKSecurityOrigin \
  NSString* m_protocol;               \
  NSString* m_host;                   \
  NSInteger m_port;

// The // note can stand only on the last line: continued lines are joined before comments are
// removed, so higher up it would swallow the members after it.
#define VANTEL_IVARS_WKFrameInfo \
  BOOL m_main;                   \
  NSURLRequest* m_request;       \
  WKSecurityOrigin* m_origin;    \
  WKWebView* m_view;  // weak

#define VANTEL_IVARS_WKScriptMessage \
  id m_body;                         \
  WKWebView* m_view;                 \
  WKFrameInfo* m_frame;              \
  NSString* m_name;

#define VANTEL_IVARS_WKContentWorld NSString* m_name;

#define VANTEL_IVARS_WKUserScript   \
  NSString* m_source;               \
  WKUserScriptInjectionTime m_time; \
  BOOL m_main_only;                 \
  WKContentWorld* m_world;

#define VANTEL_IVARS_WKUserContentController \
  NSMutableArray* m_scripts;                 \
  NSMutableDictionary* m_handlers;

#define VANTEL_IVARS_WKPreferences BOOL m_open_windows;

#define VANTEL_IVARS_WKWebViewConfiguration \
  WKUserContentController* m_content;       \
  WKPreferences* m_preferences;             \
  NSMutableDictionary* m_scheme_handlers;

#define VANTEL_IVARS_WKNavigationAction \
  WKFrameInfo* m_source;                \
  WKFrameInfo* m_target;                \
  WKNavigationType m_type;              \
  NSURLRequest* m_request;

// The page record is held by pointer and its type is only declared above, so its layout can change
// without touching this header.
#define VANTEL_IVARS_WKWebView                    \
  WKWebViewConfiguration* m_configuration;        \
  id<WKNavigationDelegate> m_navigation_delegate; \
  id<WKUIDelegate> m_ui_delegate;                 \
  NSURL* m_url;                                   \
  BOOL m_magnification;                           \
  NSColor* m_under_page;                          \
  NSMutableArray* m_tasks;                        \
  struct VantelPageRecord* m_page;

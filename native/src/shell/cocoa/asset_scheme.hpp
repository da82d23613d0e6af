#pragma once
#import <WebKit/WebKit.h>
#include <unordered_set>

#include "shell/asset_table.hpp"

// Serves the embedded page under the application scheme. One handler serves
// every web view; the table lives until the process ends. Main thread only.
@interface VantelAssetSchemeHandler : NSObject <WKURLSchemeHandler> {
  const vantel::shell::AssetTable* m_table;
  // Tasks WebKit has started and not stopped; a stopped task must not be answered.
  std::unordered_set<const void*> m_live_tasks;
}
- (instancetype)initWithTable:(const vantel::shell::AssetTable*)table;
@end

#pragma once
#import <Foundation/Foundation.h>
#include <string>
#include <string_view>
#include <utility>

namespace vantel::shell::cocoa {

// Owns one reference to an Objective-C object under manual retain/release.
// The backend is built without ARC, so every owned object lives in one of these.
template <class T>
class ObjcRef {
 public:
  ObjcRef() = default;
  // Takes over a reference the caller owns (alloc/init, new, copy).
  static ObjcRef adopt(T* object) { return ObjcRef(object); }
  // Adds a reference of its own to an object someone else owns.
  static ObjcRef retain(T* object) { return ObjcRef([object retain]); }

  ObjcRef(ObjcRef&& other) noexcept : m_object(std::exchange(other.m_object, nil)) {}
  ObjcRef& operator=(ObjcRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_object = std::exchange(other.m_object, nil);
    }
    return *this;
  }
  ObjcRef(const ObjcRef&) = delete;
  ObjcRef& operator=(const ObjcRef&) = delete;
  ~ObjcRef() { reset(); }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nil; }
  void reset() {
    if (m_object) [std::exchange(m_object, nil) release];
  }
  // For an object that may still be on the stack of the callback that drops
  // it (a window inside its own close): the release waits for the pool.
  void release_later() {
    if (m_object) [std::exchange(m_object, nil) autorelease];
  }

 private:
  explicit ObjcRef(T* object) : m_object(object) {}
  T* m_object = nil;
};

// An NSString's UTF-8 bytes, embedded NULs included; empty for nil.
inline std::string utf8_of(NSString* text) {
  if (text == nil) return {};
  NSData* bytes = [text dataUsingEncoding:NSUTF8StringEncoding];
  return std::string(static_cast<const char*>([bytes bytes]), [bytes length]);
}

inline NSString* ns_string(std::string_view text) {
  return [[[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding] autorelease];
}

}  // namespace vantel::shell::cocoa

#pragma once
#include <glib-object.h>
#include <utility>

namespace vantel::shell::gtk {

// Owns one reference to a GObject and drops it when it goes away.
template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns (from a *_new function).
  static GObjectRef adopt(T* object) { return GObjectRef(object); }

  GObjectRef(GObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  void reset() {
    if (m_object) g_object_unref(std::exchange(m_object, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : m_object(object) {}
  T* m_object = nullptr;
};

}  // namespace vantel::shell::gtk

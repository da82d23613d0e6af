#pragma once
#include <glib.h>
#include <memory>

namespace vantel::shell::gtk {

template <auto Free>
struct GLibFree {
  template <class T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};

// Owns one GLib allocation and hands it to `Free` when it goes away: g_free for
// strings, g_error_free, g_bytes_unref and the like. GObjects have GObjectRef.
template <class T, auto Free = g_free>
using GLibPtr = std::unique_ptr<T, GLibFree<Free>>;

using GLibString = GLibPtr<char>;
using GErrorPtr = GLibPtr<GError, g_error_free>;

// The GError** of a GLib call, owned by `error` afterwards:
// `if (!g_spawn_async(..., error_out(error)))`. Calls chained with || each get
// their own; only one that was given an error takes it over.
class GErrorOut {
 public:
  explicit GErrorOut(GErrorPtr& owner) : m_owner(owner) {}
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  ~GErrorOut() {
    if (m_error) m_owner.reset(m_error);
  }
  operator GError**() { return &m_error; }

 private:
  GErrorPtr& m_owner;
  GError* m_error = nullptr;
};

inline GErrorOut error_out(GErrorPtr& owner) { return GErrorOut(owner); }

}  // namespace vantel::shell::gtk

#pragma once
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vantel::shell {

// Shared values registered before the application runs, one per type.
// Read-only once the application runs, so lookups are safe from any thread.
class ManagedState {
 public:
  // A second value of the same type replaces the first.
  template <class T>
  void put(std::shared_ptr<T> value) {
    m_values[std::type_index(typeid(T))] = std::move(value);
  }

  // nullptr when no value of that type was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    auto found = m_values.find(std::type_index(typeid(T)));
    if (found == m_values.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_values;
};

}  // namespace vantel::shell

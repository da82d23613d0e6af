// What a page that runs real JavaScript reports back through its "report"
// command, by tag: the way a backend's PageSide learns what the page saw.
#pragma once
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vantel::test::contract {

class PageReports {
 public:
  void add(const std::string& tag, const nlohmann::json& value);
  std::vector<nlohmann::json> get(const std::string& tag) const;
  void clear();

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::vector<nlohmann::json>> m_reports;
};

PageReports& page_reports();

}  // namespace vantel::test::contract

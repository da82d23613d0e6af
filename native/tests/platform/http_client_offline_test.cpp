// Linux only: a private network namespace stands for a machine without a network.
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>

#include "platform/http_client.hpp"
#include "platform/os_error.hpp"

namespace vantel::platform {
namespace {

using Cause = HttpError::Cause;

// In a fresh network namespace no interface is up, not even loopback: a name
// cannot be looked up and no address can be reached, which is what the user's
// side of a dead connection looks like.
TEST(HttpClientOffline, TellsANameThatCannotBeLookedUpFromAnAddressThatCannotBeReached) {
  struct Case {
    const char* name;
    std::string url;
    Cause cause;
  };
  const Case cases[] = {
      {"name lookup", "http://vantel-standin.invalid/api/new-version", Cause::Unresolved},
      {"unreachable address", "http://127.0.0.1:18080/api/new-version", Cause::Unreachable},
      {"unreachable network", "http://192.0.2.1:80/", Cause::Unreachable},
  };
  std::string skipped;
  std::vector<HttpResult<HttpClient::TextResponse>> results;
  // Namespaces belong to a thread; this one and the resolver threads it starts
  // are the only ones without a network.
  std::thread offline([&] {
    if (::unshare(CLONE_NEWNET) != 0) {
      skipped = "needs root for a private network namespace: " + os_error_text(errno);
      return;
    }
    const HttpTimeouts limits{std::chrono::seconds(10), std::chrono::seconds(20), std::chrono::milliseconds(0)};
    HttpClient client;
    for (const Case& c : cases) results.push_back(client.get_text(c.url, limits));
  });
  offline.join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  ASSERT_EQ(results.size(), std::size(cases));
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_FALSE(results[i]) << "case: " << cases[i].name;
    EXPECT_EQ(results[i].error().stage, HttpError::Stage::Request) << "case: " << cases[i].name;
    EXPECT_EQ(results[i].error().cause, cases[i].cause)
        << "case: " << cases[i].name << ": " << results[i].error().description;
  }
}

}  // namespace
}  // namespace vantel::platform

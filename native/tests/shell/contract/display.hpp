// A private Xvfb for a contract program, shared with its death-test children
// (they inherit VANTEL_CONTRACT_DISPLAY and use the same server).
#pragma once
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "window_support/xvfb_server.hpp"

namespace vantel::test::contract {

inline std::string ensure_display() {
  if (const char* shared = std::getenv("VANTEL_CONTRACT_DISPLAY"); shared != nullptr && *shared != '\0') {
    setenv("DISPLAY", shared, 1);
    return shared;
  }
  static auto server = std::make_unique<XvfbServer>();
  if (server->display().empty()) {
    ADD_FAILURE() << "no Xvfb: " << server->error();
    return {};
  }
  setenv("DISPLAY", server->display().c_str(), 1);
  setenv("VANTEL_CONTRACT_DISPLAY", server->display().c_str(), 1);
  return server->display();
}

}  // namespace vantel::test::contract

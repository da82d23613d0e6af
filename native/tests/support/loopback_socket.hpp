#pragma once
#include <string>

namespace vantel::test {

// A TCP socket bound to 127.0.0.1 on a port the OS picks, stored in `port`;
// `listening` adds a backlog. Throws std::runtime_error on failure.
int bind_loopback(bool listening, int& port);

// "http://127.0.0.1:<port>"
std::string loopback_endpoint(int port);

}  // namespace vantel::test

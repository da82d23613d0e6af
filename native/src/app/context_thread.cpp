/*
 * Runs fixed_context() on a joined pthread and hands the result back through a Job on the caller's
 * stack. An empty context after the join means the build threw, which ends the process.
 */
#include "app/context_thread.hpp"

#include <exception>
#include <optional>
#include <pthread.h>

#include "app/fatal.hpp"
#include "app/fixed_config.hpp"
#include "platform/os_error.hpp"
#include "platform/system.hpp"

namespace vantel::app {

namespace {

// 8,388,608 bytes; the failure message below spells out 8MiB, so change both together.
constexpr size_t kStackSize = 8 * 1024 * 1024;

struct Job {
  std::optional<shell::Context> context;
};

void* create_context(void* data) {
  platform::name_this_thread("create-context");
  auto& job = *static_cast<Job*>(data);
  // An exception leaving a thread's start routine would terminate the process without the message
  // below.
  try {
    job.context = fixed_context();
  } catch (...) {
    // Reported by the waiting thread.
  }
  return nullptr;
}

}  // namespace

shell::Context build_context_on_own_thread() {
  Job job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, create_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    exit_fatal("unable to create thread with 8MiB stack: " + platform::os_error_text(created));
  }
  // The join must precede any read of job, which the other thread writes without a lock.
  pthread_join(thread, nullptr);
  if (!job.context) exit_fatal("the generated application context panicked during its creation");
  return std::move(*job.context);
}

}  // namespace vantel::app

/*
 * Gathers the caller's choices in m_registrations; a repeated setter call replaces the earlier
 * value. The run method moves them into run_shell, so it comes last and once.
 */
#include "shell/application.hpp"

#include "shell/shell_app.hpp"

namespace vantel::shell {

AppBuilder& AppBuilder::url_opener(UrlOpenerSettings settings) {
  m_registrations.url_opener = settings;
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  m_registrations.setup = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandDispatch dispatch) {
  m_registrations.dispatch = std::move(dispatch);
  return *this;
}

Result<void> AppBuilder::run(Context context, BackendFactory make) {
  auto backend = make();
  // A backend failure returns before the registrations are moved.
  if (!backend) return std::unexpected(backend.error());
  return run_shell(std::move(*backend), std::move(m_registrations), std::move(context));
}

}  // namespace vantel::shell

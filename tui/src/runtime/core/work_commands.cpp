// Applying the app's commands within resource scopes.

#include <utility>

#include "vantok/tui/runtime/core/work.hpp"

namespace vantok::tui::core {

// Resolves the path to a current scope and drops the command if there is none. While a commit is
// pending the command is parked with that resolved scope, so run_inbox can still discard it if the
// scope has gone by the time it is taken up.
void Work::apply_command(RuntimeCommand command, const ScopePath& scope) {
  std::optional<ScopeRef> resolved = scopes.resolve(scope);
  if (!resolved) return;
  if (pending_commit) {
    std::vector<RuntimeCommand> held;
    held.push_back(std::move(command));
    deferred.push_back(InboxEntry{InboxEntry::Commands{std::move(*resolved), std::move(held)}});
    return;
  }
  apply_resolved(std::move(command), *resolved);
}

void Work::apply_resolved(RuntimeCommand command, const ScopeRef& scope) {
  using C = RuntimeCommand;
  std::visit(
      [&](auto& c) {
        using Kind = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Kind, C::Quit>) {
          // An explicit quit replaces a reason recorded earlier. The quit flag is what stops the
          // command loops here and in run_inbox.
          record_exit(ExitReason::QuitRequested, true);
          quit = true;
          hooks_.shutdown();
        } else if constexpr (std::is_same_v<Kind, C::Send>) {
          inbox.push_back(InboxEntry{InboxEntry::Scoped{scope, std::move(c.message)}});
        } else if constexpr (std::is_same_v<Kind, C::Commit>) {
          pending_commit = CommitRequest{scope, std::move(c.message)};
        } else if constexpr (std::is_same_v<Kind, C::Batch>) {
          for (RuntimeCommand& inner : c.commands) {
            // Going through apply_command for each item matters: in a batch of Send, Commit, Send
            // the first message is queued at once, while the second Send is deferred until the
            // commit completes.
            apply_command(std::move(inner), scope.path);
            if (quit) break;
          }
        } else if constexpr (std::is_same_v<Kind, C::Spawn>) {
          tasks.start(std::move(c.spec), scope);
        } else if constexpr (std::is_same_v<Kind, C::CancelTask>) {
          const TaskRecord* task = tasks.find(c.id);
          // The root scope may cancel a task anywhere; another scope reaches only tasks started
          // under exactly its own path, not those of nested scopes.
          if (task != nullptr && (scope.path.empty() || task->scope.path == scope.path)) tasks.cancel(c.id);
        } else if constexpr (std::is_same_v<Kind, C::After>) {
          timers.after(Timer{scope, add_duration(now(), c.delay), std::move(c.message)});
        } else if constexpr (std::is_same_v<Kind, C::Timer>) {
          // The key is paired with the scope path, so equal keys in different scopes name
          // different timers.
          timers.arm(ScopedKey{scope.path, c.key}, Timer{scope, add_duration(now(), c.delay), std::move(c.message)});
        } else if constexpr (std::is_same_v<Kind, C::CancelTimer>) {
          timers.cancel(ScopedKey{scope.path, c.key});
        } else if constexpr (std::is_same_v<Kind, C::Scoped>) {
          if (c.inner) apply_command(std::move(*c.inner), join_scope(scope.path, c.segments));
        }
      },
      command.value());
}

}  // namespace vantok::tui::core

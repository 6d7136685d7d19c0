/*
 * Decides whether a key event means quit, trying Ctrl+C, then the exit key, then the application's
 * own predicate.
 */
#include "vantok/render/quit_keys.hpp"

namespace vantok::render {

bool QuitKeys::matches(const KeyEvent& key) const {
  if (key.kind == KeyEventKind::Release || key.code.is(KeyCode::Kind::Modifier)) return false;
  if (key.modifiers.contains(KeyModifiers::CONTROL) && key.base_key() == KeyCode::character(U'c')) return true;
  // Press only: a held key's repeats fall through to the predicate.
  if (exit_key && key.kind == KeyEventKind::Press && key.code == exit_key->code &&
      key.modifiers == exit_key->modifiers) {
    return true;
  }
  return application != nullptr && application(key);
}

}  // namespace vantok::render

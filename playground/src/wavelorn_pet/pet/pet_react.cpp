// The pet's reactions to the shell: command events, the bell and typing.

#include <span>
#include <variant>

#include "wavelorn_pet/dialogue.hpp"
#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// startle() refuses to run again until the counter loaded with this value is back at zero.
constexpr std::uint16_t kStartleCooldown = 60;
constexpr std::uint16_t kGlanceCooldown = 120;

struct Reaction {
  ReactionKind kind;
  std::span<const std::string> lines;
  // Goes to choose_line together with the kind. It is 0 where the lines belong to the whole pack,
  // so failures of different rules share one key.
  std::uint32_t key_rule;
};

// Rule numbers are 1-based: 3 reads pack.rules[2], 0 means no rule, and a number past the end
// gives nothing. The result only views the pack's strings, so the pack must outlive it.
std::optional<Reaction> reaction_for(const Pack& pack, char event, std::uint32_t rule) {
  if (rule == 0) {
    if (event == 'n') return Reaction{ReactionKind::NotFound, pack.command_not_found, 0};
    return std::nullopt;
  }
  const Rule* found = rule <= pack.rules.size() ? &pack.rules[rule - 1] : nullptr;
  if (found == nullptr) return std::nullopt;
  const Group* group = std::get_if<Group>(found);
  // A Family has lines for editing only; the other events answer just for a Group.
  switch (event) {
    case 'e': {
      const auto& editing = group ? group->editing : std::get<Family>(*found).editing;
      return Reaction{ReactionKind::Editing, editing, rule};
    }
    case 'r': return group ? std::optional(Reaction{ReactionKind::Running, group->running, rule}) : std::nullopt;
    case '+': return group ? std::optional(Reaction{ReactionKind::Done, group->done, rule}) : std::nullopt;
    case '-': return group ? std::optional(Reaction{ReactionKind::Failed, pack.failed, 0}) : std::nullopt;
    case 'i': return group ? std::optional(Reaction{ReactionKind::Interrupted, pack.interrupted, 0}) : std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

void Pet::react(char event, std::uint32_t rule, tui::Instant now) {
  if (event == 'e' && rule == 0) {
    // Without a deadline layout_bubble has nothing to expire, so a line already on show stays
    // until say() sets a new one.
    if (speech) speech->deadline.reset();
    return;
  }
  const auto reaction = reaction_for(*pack_, event, rule);
  if (!reaction || reaction->lines.empty()) return;
  if (speech) {
    speech->say(choose_line(*speech, static_cast<std::uint8_t>(reaction->kind), reaction->key_rule, reaction->lines),
                now);
  }
  // An open menu or a chase holds back the gesture only; the line above has been said already.
  if (!menu_open && has(PetFeature::CommandReactions) && animation.chase_state != PetAnimation::kActive) {
    animation.start(reaction_gesture(reaction->kind));
  }
}

void Pet::startle() {
  if (menu_open || !has(PetFeature::Bell)) return;
  if (animation.startle_cooldown != 0 || animation.chase_state == PetAnimation::kActive ||
      animation.action == PetAction::Hearts) {
    return;
  }
  animation.start(PetAction::Startle);
  animation.startle_cooldown = kStartleCooldown;
}

void Pet::look_up() {
  if (menu_open || !has(PetFeature::Typing)) return;
  // Only the idle actions may be interrupted, so typing does not cut a running gesture short.
  if (animation.glance_cooldown != 0 || (animation.action != PetAction::Bob && animation.action != PetAction::Rest)) {
    return;
  }
  animation.action = PetAction::LookUp;
  animation.counter = 0;
  animation.glance_cooldown = kGlanceCooldown;
}

}  // namespace vantok::playground::wavelorn_pet

#pragma once
// A small declarative command-line parser: a command declares its
// arguments and subcommands, `parse` matches the process arguments against
// them and answers help, version and errors itself with the text to print
// and the exit status.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantok::playground::cli {

struct PossibleValue {
  std::string name;
  std::string help;
};

// Checks one value; returns the failure text, or nothing when it is valid.
using ValueCheck = std::function<std::optional<std::string>(std::string_view)>;

class Arg {
 public:
  static Arg flag(std::string id, std::string long_name, std::string help);
  static Arg option(std::string id, std::string long_name, std::string value_name, std::string help);
  static Arg positional(std::string id, std::string value_name, std::string help = {});

  Arg& possible_values(std::vector<PossibleValue> values);
  Arg& check(ValueCheck check);
  Arg& default_value(std::string value);
  Arg& required();
  // Every occurrence appends its values.
  Arg& repeated();
  // An occurrence may come without a value.
  Arg& optional_value();
  Arg& delimiter(char c);
  // Collects every remaining argument unchanged, hyphens included.
  Arg& trailing();
  // Only the arguments after "--"; takes all of them.
  Arg& after_separator();
  // Platform strings: the value need not be valid UTF-8.
  Arg& raw();

  const std::string& id() const { return id_; }
  const std::string& long_name() const { return long_; }
  const std::string& value_name() const { return value_name_; }
  const std::string& help() const { return help_; }
  const std::vector<PossibleValue>& values() const { return values_; }
  const std::optional<std::string>& default_text() const { return default_; }
  bool is_flag() const { return !takes_value_; }
  bool is_positional() const { return long_.empty(); }
  bool is_required() const { return required_; }
  bool is_repeated() const { return repeated_; }
  bool has_optional_value() const { return optional_value_; }
  bool is_trailing() const { return trailing_; }
  bool is_after_separator() const { return after_separator_; }
  bool takes_many() const { return repeated_ || trailing_ || after_separator_ || delimiter_ != 0; }

  // "--tab <TAB>", "[CHARACTER]", "<SOURCE>", "[COMMAND]..."
  std::string display() const;

 private:
  friend class Parser;
  std::string id_;
  std::string long_;
  std::string value_name_;
  std::string help_;
  std::vector<PossibleValue> values_;
  ValueCheck check_;
  std::optional<std::string> default_;
  bool takes_value_ = true;
  bool required_ = false;
  bool repeated_ = false;
  bool optional_value_ = false;
  char delimiter_ = 0;
  bool trailing_ = false;
  bool after_separator_ = false;
  bool raw_ = false;
};

class Command {
 public:
  explicit Command(std::string name) : name_(std::move(name)) {}

  Command& about(std::string text);
  Command& version(std::string text);
  Command& alias(std::string name);
  Command& after_help(std::string text);
  // Without it "-h" and "--help" are ordinary arguments of the command.
  Command& no_help_flag();
  Command& arg(Arg arg);
  Command& subcommand(Command command);

  const std::string& name() const { return name_; }
  const std::string& about_text() const { return about_; }
  const std::string& version_text() const { return version_; }
  const std::vector<std::string>& aliases() const { return aliases_; }
  const std::string& after_help_text() const { return after_help_; }
  bool has_help_flag() const { return help_flag_; }
  const std::vector<Arg>& args() const { return args_; }
  const std::vector<Command>& subcommands() const { return subcommands_; }
  const Command* find_subcommand(std::string_view name_or_alias) const;

 private:
  std::string name_;
  std::string about_;
  std::string version_;
  std::string after_help_;
  std::vector<std::string> aliases_;
  bool help_flag_ = true;
  std::vector<Arg> args_;
  std::vector<Command> subcommands_;
};

// The values of one command's arguments, and the chosen subcommand's.
class Matches {
 public:
  bool contains(std::string_view id) const { return values_.contains(std::string(id)); }
  std::optional<std::string> get_one(std::string_view id) const;
  // Empty when the argument was not given.
  std::vector<std::string> get_many(std::string_view id) const;
  bool get_flag(std::string_view id) const { return contains(id); }

  // The subcommand's canonical name and matches, when one was given.
  const std::optional<std::pair<std::string, std::shared_ptr<const Matches>>>& subcommand() const { return sub_; }

 private:
  friend class Parser;
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  std::optional<std::pair<std::string, std::shared_ptr<const Matches>>> sub_;
};

// The parser answered: the text to print, where, and the exit status.
struct Exit {
  int status;
  std::string text;
  bool to_stderr;
};

using ParseOutcome = std::variant<Matches, Exit>;

// `args` excludes the program name.
ParseOutcome parse(const Command& root, std::span<const std::string> args);

// `path` is the command's full name ("vantok pet"); the long form lists the
// possible values with their help texts.
std::string render_help(const Command& command, std::string_view path, bool long_form);
std::string render_usage(const Command& command, std::string_view path);

}  // namespace vantok::playground::cli

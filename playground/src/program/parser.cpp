/*
 * Matches process arguments against declared commands and renders their help, usage and error
 * texts. Parsing starts at the root and descends one subcommand at a time: parse_command picks
 * parse_parent for a command with subcommands and parse_leaf for one without. The outcome is
 * either Matches or an Exit that carries the finished text, and an Exit from a nested command is
 * passed up unchanged. Declarations are only read while parsing; values gather in the Matches of
 * the command being parsed, and store checks those that come from the arguments.
 */
#include "program/parser.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "common/outside_text.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::cli {

namespace text = render::text;

// ---- declarations ----------------------------------------------------------

Arg Arg::flag(std::string id, std::string long_name, std::string help) {
  Arg a;
  a.id_ = std::move(id);
  a.long_ = std::move(long_name);
  a.help_ = std::move(help);
  a.takes_value_ = false;
  return a;
}

// Keeps takes_value_ at its default of true, which is what separates an option from a flag.
Arg Arg::option(std::string id, std::string long_name, std::string value_name, std::string help) {
  Arg a;
  a.id_ = std::move(id);
  a.long_ = std::move(long_name);
  a.value_name_ = std::move(value_name);
  a.help_ = std::move(help);
  return a;
}

// Leaves long_ empty; is_positional tests exactly that, so an option or flag must have a long
// name.
Arg Arg::positional(std::string id, std::string value_name, std::string help) {
  Arg a;
  a.id_ = std::move(id);
  a.value_name_ = std::move(value_name);
  a.help_ = std::move(help);
  return a;
}

Arg& Arg::possible_values(std::vector<PossibleValue> values) { values_ = std::move(values); return *this; }
Arg& Arg::check(ValueCheck check) { check_ = std::move(check); return *this; }
Arg& Arg::default_value(std::string value) { default_ = std::move(value); return *this; }
Arg& Arg::required() { required_ = true; return *this; }
Arg& Arg::repeated() { repeated_ = true; return *this; }
Arg& Arg::optional_value() { optional_value_ = true; return *this; }
Arg& Arg::delimiter(char c) { delimiter_ = c; return *this; }
Arg& Arg::trailing() { trailing_ = true; return *this; }
Arg& Arg::after_separator() { after_separator_ = true; return *this; }
Arg& Arg::raw() { raw_ = true; return *this; }

// The form shown in help rows, usage lines and error messages alike. Brackets mark what may be
// left out: "--tab <TAB>" needs its value, "--tab [TAB]" does not, and "[TAB]..." is an optional
// positional that takes many.
std::string Arg::display() const {
  if (!is_positional()) {
    if (is_flag()) return "--" + long_;
    if (optional_value_) return fmt::format("--{} [{}]", long_, value_name_);
    return fmt::format("--{} <{}>", long_, value_name_);
  }
  const std::string dots = takes_many() ? "..." : "";
  if (required_) return fmt::format("<{}>{}", value_name_, dots);
  return fmt::format("[{}]{}", value_name_, dots);
}

Command& Command::about(std::string text) { about_ = std::move(text); return *this; }
Command& Command::version(std::string text) { version_ = std::move(text); return *this; }
Command& Command::alias(std::string name) { aliases_.push_back(std::move(name)); return *this; }
Command& Command::after_help(std::string text) { after_help_ = std::move(text); return *this; }
Command& Command::no_help_flag() { help_flag_ = false; return *this; }
Command& Command::arg(Arg arg) { args_.push_back(std::move(arg)); return *this; }
Command& Command::subcommand(Command command) { subcommands_.push_back(std::move(command)); return *this; }

// Exact, case-sensitive match on name or alias, first declaration first. The pointer refers into
// subcommands_, so adding another subcommand can invalidate it.
const Command* Command::find_subcommand(std::string_view name_or_alias) const {
  for (const Command& c : subcommands_) {
    if (c.name_ == name_or_alias) return &c;
    if (std::ranges::find(c.aliases_, name_or_alias) != c.aliases_.end()) return &c;
  }
  return nullptr;
}

// Returns the first value stored. Nothing comes back for an absent argument, but also for a flag
// or an option given without its optional value, since both are recorded with an empty list;
// contains tells these cases apart.
std::optional<std::string> Matches::get_one(std::string_view id) const {
  const auto it = values_.find(id);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

std::vector<std::string> Matches::get_many(std::string_view id) const {
  const auto it = values_.find(id);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

// ---- help ------------------------------------------------------------------

namespace {

std::string_view kHelpFlagHelp = "Show help";
std::string_view kVersionFlagHelp = "Show the version";
std::string_view kHelpCommandHelp = "Show the help of vantok or of one of its commands";

struct Row {
  std::string left;
  std::string right;
  std::vector<std::string> more;  // further lines under the right column
};

// Lines up the right column by display width, not bytes. With left texts of 10 and 11 columns,
// width is 11 and every help text starts at column 15: two of indent, 11 of text, two of gap. The
// further lines are indented by width + 4 to reach the same column. An empty section prints no
// title.
void append_section(std::string& out, std::string_view title, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, text::display_width(r.left));
  out += fmt::format("\n{}:\n", title);
  for (const Row& r : rows) {
    std::string line = "  " + r.left;
    if (!r.right.empty()) {
      line.append(width - text::display_width(r.left) + 2, ' ');
      line += r.right;
    }
    out += line + "\n";
    for (const std::string& m : r.more) out += std::string(width + 4, ' ') + m + "\n";
  }
}

std::string value_names(const Arg& arg) {
  std::string names;
  for (const PossibleValue& v : arg.values()) names += (names.empty() ? "" : ", ") + v.name;
  return names;
}

// Builds one help row. Possible values appear either inline as "(one of: a, b)" or, in the long
// form when at least one has a help text, as a list of their own below the row, never both.
Row arg_row(const Arg& arg, bool long_form) {
  Row row{arg.display(), arg.help(), {}};
  std::string notes;
  if (arg.default_text()) notes += fmt::format(" (default: {})", *arg.default_text());
  const bool any_value_help = std::ranges::any_of(arg.values(), [](const PossibleValue& v) { return !v.help.empty(); });
  if (!arg.values().empty() && !(long_form && any_value_help)) {
    notes += fmt::format(" (one of: {})", value_names(arg));
  }
  row.right += notes;
  // The notes begin with a space to part them from the help text; without a help text that space
  // would push the column out of line.
  if (!row.right.empty() && row.right.front() == ' ') row.right.erase(0, 1);
  if (long_form && any_value_help) {
    std::size_t width = 0;
    for (const PossibleValue& v : arg.values()) width = std::max(width, v.name.size());
    for (const PossibleValue& v : arg.values()) {
      row.more.push_back(fmt::format("  {:<{}}  {}", v.name, width, v.help));
    }
  }
  return row;
}

}  // namespace

// A command with subcommands gets the fixed "[OPTIONS] [COMMAND]" ending and its own arguments are
// not listed. For a leaf, the positionals follow in declaration order.
std::string render_usage(const Command& command, std::string_view path) {
  std::string usage = fmt::format("Usage: {}", path);
  if (!command.subcommands().empty()) return usage + " [OPTIONS] [COMMAND]";
  const bool has_options = command.has_help_flag() ||
                           std::ranges::any_of(command.args(), [](const Arg& a) { return !a.is_positional(); });
  if (has_options) usage += " [OPTIONS]";
  for (const Arg& a : command.args()) {
    if (!a.is_positional()) continue;
    // Written with its "--", because the values are only accepted behind that separator.
    if (a.is_after_separator()) {
      usage += fmt::format(" [-- {}...]", a.value_name());
    } else {
      usage += " " + a.display();
    }
  }
  return usage;
}

std::string render_help(const Command& command, std::string_view path, bool long_form) {
  std::string out;
  if (!command.about_text().empty()) out += command.about_text() + "\n\n";
  out += render_usage(command, path) + "\n";

  std::vector<Row> commands;
  for (const Command& c : command.subcommands()) {
    std::string left = c.name();
    for (const std::string& a : c.aliases()) left += ", " + a;
    commands.push_back({left, c.about_text(), {}});
  }
  // "help" is not a declared subcommand; parse_parent handles the word itself. It is therefore
  // listed only where real subcommands exist.
  if (!commands.empty()) commands.push_back({"help", std::string(kHelpCommandHelp), {}});
  append_section(out, "Commands", commands);

  std::vector<Row> positionals;
  std::vector<Row> options;
  // Splits the arguments into two sections while keeping the declaration order within each.
  for (const Arg& a : command.args()) (a.is_positional() ? positionals : options).push_back(arg_row(a, long_form));
  if (command.has_help_flag()) options.push_back({"-h, --help", std::string(kHelpFlagHelp), {}});
  if (!command.version_text().empty()) options.push_back({"-V, --version", std::string(kVersionFlagHelp), {}});
  append_section(out, "Arguments", positionals);
  append_section(out, "Options", options);

  if (!command.after_help_text().empty()) out += "\n" + command.after_help_text() + "\n";
  return out;
}

// ---- parsing ---------------------------------------------------------------

class Parser {
 public:
  ParseOutcome parse_command(const Command& command, const std::string& path, std::span<const std::string> args);

 private:
  ParseOutcome parse_parent(const Command& command, const std::string& path, std::span<const std::string> args);
  ParseOutcome parse_leaf(const Command& command, const std::string& path, std::span<const std::string> args);
  ParseOutcome help_command(const Command& command, const std::string& path, std::span<const std::string> args);
  // Checks and stores the values of one occurrence; an error text on failure.
  std::optional<std::string> store(Matches& m, const Arg& arg, std::string_view value);
};

namespace {

// Status 2 and stderr for every parse error. A command without a help flag treats "--help" as an
// ordinary argument, so the hint then points to the "vantok help" command instead.
Exit error_exit(const Command& command, std::string_view path, std::string_view message) {
  const std::string hint = command.has_help_flag() ? fmt::format("{} --help", path)
                                                   : fmt::format("vantok help {}", command.name());
  return Exit{2, fmt::format("error: {}\n\n{}\n\nFor more information, run '{}'.\n", message, render_usage(command, path), hint),
              true};
}

// Text taken from the arguments passes through here before an error message quotes it.
std::string shown(std::string_view value) { return outside_text(value); }

// A lone "-" is not an option, so it can serve as a value or a positional. "--" does count as one,
// which keeps an option from swallowing the separator as its value.
bool looks_like_option(std::string_view tok) { return tok.size() > 1 && tok.front() == '-'; }

}  // namespace

ParseOutcome Parser::parse_command(const Command& command, const std::string& path, std::span<const std::string> args) {
  return command.subcommands().empty() ? parse_leaf(command, path, args) : parse_parent(command, path, args);
}

// The first token decides everything: each branch returns, so the loop body runs at most once.
// Without arguments the result is an empty Matches with no subcommand, which is not an error here.
ParseOutcome Parser::parse_parent(const Command& command, const std::string& path, std::span<const std::string> args) {
  Matches matches;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& tok = args[i];
    if (command.has_help_flag() && (tok == "-h" || tok == "--help")) {
      return Exit{0, render_help(command, path, tok == "--help"), false};
    }
    if (!command.version_text().empty() && (tok == "-V" || tok == "--version")) {
      return Exit{0, fmt::format("{} {}\n", command.name(), command.version_text()), false};
    }
    if (looks_like_option(tok)) return error_exit(command, path, fmt::format("unexpected argument '{}'", shown(tok)));
    // Tested before the declared subcommands, so one named "help" could not be reached.
    if (tok == "help") return help_command(command, path, args.subspan(i + 1));
    const Command* sub = command.find_subcommand(tok);
    if (!sub) return error_exit(command, path, fmt::format("unrecognised command '{}'", shown(tok)));
    // Extends the path by the canonical name, so usage and errors show the full name even when an
    // alias was typed.
    auto outcome = parse_command(*sub, path + " " + sub->name(), args.subspan(i + 1));
    if (auto* exit = std::get_if<Exit>(&outcome)) return std::move(*exit);
    matches.sub_ = {sub->name(), std::make_shared<const Matches>(std::get<Matches>(std::move(outcome)))};
    return matches;
  }
  return matches;
}

// Handles what follows the word "help": nothing shows this command, one name shows that
// subcommand. It goes one level deep, so a second name is an error. The long form is used
// throughout.
ParseOutcome Parser::help_command(const Command& command, const std::string& path, std::span<const std::string> args) {
  if (args.empty()) return Exit{0, render_help(command, path, true), false};
  const Command* sub = command.find_subcommand(args[0]);
  if (!sub) return error_exit(command, path, fmt::format("unrecognised command '{}'", shown(args[0])));
  if (args.size() > 1) return error_exit(command, path, fmt::format("unexpected argument '{}'", shown(args[1])));
  return Exit{0, render_help(*sub, path + " " + sub->name(), true), false};
}

// Works in two passes: all pieces are checked before the first is stored, so a failing value
// leaves the matches untouched. With the delimiter ',', "a,b" gives two values, "a,,b" has an
// empty one in the middle, and an empty text still gives one empty piece. Each piece must be among
// the possible values, if there are such, and then pass the check.
std::optional<std::string> Parser::store(Matches& m, const Arg& arg, std::string_view value) {
  if (!arg.raw_ && !text::is_valid_utf8(value)) {
    return fmt::format("invalid value '{}' for {}: not valid UTF-8", shown(value), arg.display());
  }
  std::vector<std::string_view> pieces;
  if (arg.delimiter_ != 0) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = value.find(arg.delimiter_, start);
      pieces.push_back(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  } else {
    pieces.push_back(value);
  }
  for (std::string_view piece : pieces) {
    if (!arg.values_.empty() &&
        std::ranges::none_of(arg.values_, [&](const PossibleValue& v) { return v.name == piece; })) {
      return fmt::format("invalid value '{}' for {} (possible values: {})", shown(piece), arg.display(),
                         value_names(arg));
    }
    if (arg.check_) {
      if (auto failure = arg.check_(piece)) {
        return fmt::format("invalid value '{}' for {}: {}", shown(piece), arg.display(), *failure);
      }
    }
  }
  // Appends to what earlier occurrences stored. The pieces are views into the argument, so the
  // strings are copied here.
  auto& slot = m.values_[arg.id_];
  for (std::string_view piece : pieces) slot.emplace_back(piece);
  return std::nullopt;
}

// Walks the tokens once from left to right, then checks for missing arguments and fills in
// defaults. The order of the tests inside the loop sets which meaning of a token wins: trailing,
// behind the separator, help, long option, positional.
ParseOutcome Parser::parse_leaf(const Command& command, const std::string& path, std::span<const std::string> args) {
  Matches m;
  std::vector<const Arg*> positionals;
  const Arg* after_separator = nullptr;
  for (const Arg& a : command.args()) {
    if (!a.is_positional()) continue;
    if (a.is_after_separator()) {
      after_separator = &a;
    } else {
      positionals.push_back(&a);
    }
  }
  const auto fail = [&](std::string message) -> ParseOutcome { return error_exit(command, path, message); };
  std::size_t next_positional = 0;
  bool separated = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& tok = args[i];
    const Arg* positional = next_positional < positionals.size() ? positionals[next_positional] : nullptr;
    // Comes before every other test, so once a trailing positional is next in turn it takes the
    // rest untouched, "--" and "--help" included. The inner loop shares i with the outer one and
    // consumes all tokens.
    if (positional && positional->is_trailing()) {
      for (; i < args.size(); ++i) {
        if (auto error = store(m, *positional, args[i])) return fail(*error);
      }
      break;
    }
    // Everything behind the first "--" belongs to the after-separator argument, even tokens that
    // look like options or a second "--".
    if (separated) {
      if (!after_separator) return fail(fmt::format("unexpected argument '{}'", shown(tok)));
      if (auto error = store(m, *after_separator, tok)) return fail(*error);
      continue;
    }
    if (tok == "--") {
      separated = true;
      continue;
    }
    if (command.has_help_flag() && (tok == "-h" || tok == "--help")) {
      return Exit{0, render_help(command, path, tok == "--help"), false};
    }
    if (tok.starts_with("--")) {
      const std::size_t eq = tok.find('=');
      // For "--tab=3", eq is 5 and the name is the three characters from index 2, "tab"; the value
      // starts at index 6. Only the first '=' splits, so a value may contain more of them.
      const std::string_view name = std::string_view(tok).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const auto it = std::ranges::find_if(command.args(), [&](const Arg& a) { return !a.is_positional() && a.long_name() == name; });
      if (it == command.args().end()) return fail(fmt::format("unexpected argument '{}'", shown(tok)));
      const Arg& arg = *it;
      if (arg.is_flag()) {
        if (eq != std::string::npos) return fail(fmt::format("{} takes no value", arg.display()));
        // The subscript alone creates an empty entry, and its presence is what get_flag reports.
        // Giving a flag twice changes nothing.
        m.values_[arg.id()];
        continue;
      }
      // Checked before the value is read, so the second occurrence fails whatever its value is.
      if (m.contains(arg.id()) && !arg.is_repeated()) {
        return fail(fmt::format("{} cannot be given more than once", arg.display()));
      }
      std::optional<std::string_view> value;
      if (eq != std::string::npos) {
        // The value after '=' is taken as it stands, hyphens included, while a separate token is
        // taken only if it does not look like an option. A value of -5 must therefore be written
        // "--tab=-5"; in "--tab -5" the option is left without a value.
        value = std::string_view(tok).substr(eq + 1);
      } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
        value = args[++i];
      }
      // "--tab" and "--tab=" mean the same here: given, but without a value. The empty entry also
      // keeps the default from being filled in below.
      if (arg.has_optional_value() && (!value || value->empty())) {
        m.values_[arg.id()];
        continue;
      }
      if (!value) return fail(fmt::format("{} needs a value", arg.display()));
      if (auto error = store(m, arg, *value)) return fail(*error);
      continue;
    }
    if (looks_like_option(tok)) return fail(fmt::format("unexpected argument '{}'", shown(tok)));
    if (!positional) {
      // Nothing is left to take the token, but the command does accept values behind "--", so the
      // message says where they go.
      if (after_separator) {
        return fail(fmt::format("unexpected argument '{}' ({} goes after '--')", shown(tok), after_separator->value_name()));
      }
      return fail(fmt::format("unexpected argument '{}'", shown(tok)));
    }
    if (auto error = store(m, *positional, tok)) return fail(*error);
    ++next_positional;
  }

  // Runs after all tokens, when it is known what was given. Required is tested first, so a default
  // never satisfies a required argument. The default goes in as a single value without passing
  // store, so it is neither split at the delimiter nor checked.
  for (const Arg& a : command.args()) {
    if (m.contains(a.id())) continue;
    if (a.is_required()) return fail(fmt::format("missing required argument {}", a.display()));
    if (a.default_text()) m.values_[a.id()].push_back(*a.default_text());
  }
  return m;
}

ParseOutcome parse(const Command& root, std::span<const std::string> args) {
  return Parser().parse_command(root, root.name(), args);
}

}  // namespace vantok::playground::cli

// The command-reply pack: reading, validation, merging, loading and lookups.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "wavelorn_pet/commands/builtin_packs.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/commands/pack_file.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Loads without a user file. A failed load is recorded as a test failure and yields an empty pack,
// so callers need not check for an error themselves.
Pack builtin(bool chinese) {
  auto pack = Pack::load(chinese, std::nullopt);
  if (!pack) ADD_FAILURE() << pack.error().message();
  return pack ? std::move(*pack) : Pack{};
}

// The message of merging `text` over the English built-in pack.
std::optional<std::string> merge(std::string_view text, bool chinese = false) {
  // The flag picks both the pack merged into and the language of the message. Each call starts
  // from a new pack, so no case sees what an earlier one merged. An empty result means the text
  // was accepted.
  Pack pack = builtin(chinese);
  return pack.merge_document(text, chinese);
}

TEST(PetPack, BuiltInPacksHoldFourFamiliesThenTwentySixGroups) {
  for (const bool chinese : {false, true}) {
    const Pack pack = builtin(chinese);
    ASSERT_EQ(pack.rules.size(), 30u);
    // A rule is a variant whose alternative 0 is a family and 1 a group. The order matters because
    // the lookup maps refer to rules by position.
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(pack.rules[i].index(), i < 4 ? 0u : 1u) << i;
    EXPECT_EQ(pack.command_not_found.size(), 5u);
    EXPECT_EQ(pack.failed.size(), 5u);
    EXPECT_EQ(pack.interrupted.size(), 5u);
    EXPECT_EQ(pack.family_index.at("pip3"), 3u);
    EXPECT_EQ(pack.group_index.at("git status"), 10u);
    // Rule numbers count from 1: this is the last of 30 rules and its number is 30, so the rule
    // itself sits at rules[number - 1].
    EXPECT_EQ(pack.group_index.at("journalctl"), 30u);
  }
}

// One document and the outcome of merging it. The table fixes the full wording of each message,
// including the line and column where there is one, so a changed text in the reader must be
// changed here too.
struct MergeCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  const char* text;
  const char* message;  // nullptr: accepted
  bool chinese = false;
};

class PetPackMerge : public ::testing::TestWithParam<MergeCase> {};

// The cases together fix some rules that are easy to break. A null outcome list counts as absent
// while an empty one is refused. Lines are compared exactly, so "a" and "a " are not duplicates. A
// pattern may stand once among the families and once among the groups, but not twice in either.
TEST_P(PetPackMerge, MessageOrAccepted) {
  const MergeCase& c = GetParam();
  const auto message = merge(c.text, c.chinese);
  if (c.message == nullptr) {
    // The streamed value is evaluated only when the expectation fails, which is just when there is
    // a message to read.
    EXPECT_FALSE(message) << *message;
  } else {
    ASSERT_TRUE(message);
    // Lines and columns in the messages count from 1. In "version: -1" the key, colon and space
    // take nine columns, so the bad value is reported at column 10.
    EXPECT_EQ(*message, c.message);
  }
}

constexpr const char* kPackFields =
    "expected one of `version`, `command_not_found`, `failed`, `interrupted`, `families`, `groups`";

// clang-format off
const MergeCase kMergeCases[] = {
    {"version_only", "version: 1\n", nullptr},
    {"version_hex", "version: 0x1\n", nullptr},
    {"version_missing", "failed: [\"x\"]\n", "missing field `version` at line 1 column 1"},
    {"version_two", "version: 2\n", "unsupported rules version 2"},
    {"version_negative", "version: -1\n", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
    {"version_too_large", "version: 4294967296\n", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
    {"version_quoted", "version: \"1\"\n", "invalid type: string \"1\", expected u32 at line 1 column 10"},
    {"version_float", "version: 1.0\n", "invalid type: floating point `1.0`, expected u32 at line 1 column 10"},
    {"version_bool", "version: yes\n", "invalid type: boolean `true`, expected u32 at line 1 column 10"},
    {"version_null", "version: ~\n", "invalid type: unit value, expected u32 at line 1 column 10"},
    {"version_list", "version: [1]\n", "invalid type: sequence, expected u32 at line 1 column 10"},
    {"null_outcome_list_is_absent", "version: 1\nfailed: ~\nfamilies:\ngroups: null\n", nullptr},
    {"empty_failed", "version: 1\nfailed: []\n",
     "failed must contain at least one unique, non-empty line without control characters"},
    {"spaces_only_line", "version: 1\nfailed: [\"   \"]\n",
     "failed must contain at least one unique, non-empty line without control characters"},
    {"ideographic_space_line", "version: 1\ninterrupted: [\"\\u3000\"]\n",
     "interrupted must contain at least one unique, non-empty line without control characters"},
    {"tab_line", "version: 1\nfailed: [\"a\\tb\"]\n",
     "failed must contain at least one unique, non-empty line without control characters"},
    {"escape_line", "version: 1\ncommand_not_found: [\"\\e[2J\"]\n",
     "command_not_found must contain at least one unique, non-empty line without control characters"},
    {"c1_line", "version: 1\nfailed: [\"a\\x85\"]\n",
     "failed must contain at least one unique, non-empty line without control characters"},
    {"duplicate_line", "version: 1\nfailed: [\"a\", \"b\", \"a\"]\n",
     "failed must contain at least one unique, non-empty line without control characters"},
    {"trailing_space_variants", "version: 1\nfailed: [\"a\", \"a \", \"a  \"]\n", nullptr},
    {"scalars_are_strings", "version: 1\nfailed: [yes, 1, 2.5, ~x]\n", nullptr},
    {"null_line", "version: 1\nfailed: [\"a\", ~]\n", "invalid type: unit value, expected a string at line 2 column 15"},
    {"nested_line", "version: 1\nfailed: [[\"a\"]]\n", "invalid type: sequence, expected a string at line 2 column 10"},
    {"family_two_words", "version: 1\nfamilies:\n  - commands: [\"git status\"]\n    editing: [\"a\"]\n",
     "families only accept single-word command names: [\"git status\"]"},
    {"family_running", "version: 1\nfamilies:\n  - commands: [\"x\"]\n    running: [\"a\"]\n",
     "unknown field `running`, expected `commands` or `editing` at line 4 column 5"},
    {"family_missing_editing", "version: 1\nfamilies:\n  - commands: [\"x\"]\n",
     "missing field `editing` at line 3 column 5"},
    {"family_editing_checked_first", "version: 1\nfamilies:\n  - {commands: [\"a b\", \"c\"], editing: []}\n",
     "[\"a b\", \"c\"].editing must contain at least one unique, non-empty line without control characters"},
    {"family_no_commands", "version: 1\nfamilies:\n  - {commands: [], editing: [\"a\"]}\n",
     "commands must contain at least one pattern"},
    {"family_null_commands", "version: 1\nfamilies:\n  - {commands: ~, editing: [\"a\"]}\n",
     "invalid type: unit value, expected a sequence at line 3 column 16"},
    {"family_not_a_mapping", "version: 1\nfamilies: [3]\n",
     "invalid type: integer `3`, expected struct Family at line 2 column 12"},
    {"families_not_a_sequence", "version: 1\nfamilies: {}\n", "invalid type: map, expected a sequence at line 2 column 11"},
    {"family_duplicate", "version: 1\nfamilies:\n  - {commands: [\"x\"], editing: [\"a\"]}\n  - {commands: [\"x\"], editing: [\"b\"]}\n",
     "duplicate command pattern \"x\""},
    {"group_missing_done", "version: 1\ngroups:\n  - {commands: [\"x\"], editing: [\"a\"], running: [\"a\"]}\n",
     "missing field `done` at line 3 column 5"},
    {"group_done_checked", "version: 1\ngroups:\n  - {commands: [\"x\", \"y z\"], editing: [\"a\"], running: [\"a\"], done: [\"\"]}\n",
     "[\"x\", \"y z\"].done must contain at least one unique, non-empty line without control characters"},
    {"group_duplicate_key", "version: 1\ngroups:\n  - {commands: [\"x\"], commands: [\"y\"]}\n",
     "duplicate field `commands` at line 3 column 23"},
    {"group_unknown_key", "version: 1\ngroups:\n  - {command: [\"x\"]}\n",
     "unknown field `command`, expected one of `commands`, `editing`, `running`, `done` at line 3 column 6"},
    {"group_duplicate", "version: 1\ngroups:\n  - {commands: [\"x y\"], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}\n"
                        "  - {commands: [\"x y\"], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}\n",
     "duplicate command pattern \"x y\""},
    {"family_and_group_share", "version: 1\nfamilies:\n  - {commands: [\"x\"], editing: [\"a\"]}\n"
                               "groups:\n  - {commands: [\"x\"], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}\n", nullptr},
    {"unknown_top_field", "version: 1\nfamlies: []\n", "unknown field `famlies`, expected one of `version`, "
                                                          "`command_not_found`, `failed`, `interrupted`, `families`, "
                                                          "`groups` at line 2 column 1"},
    {"key_with_control", "version: 1\n\"a\\e\": 1\n", "unknown field `a\\u{1b}`, expected one of `version`, "
                                                      "`command_not_found`, `failed`, `interrupted`, `families`, "
                                                      "`groups` at line 2 column 1"},
    {"duplicate_version", "version: 1\nversion: 1\n", "duplicate field `version` at line 2 column 1"},
    {"key_is_a_sequence", "[a]: 1\n", "invalid type: sequence, expected field identifier at line 1 column 1"},
    {"key_is_null", "~: 1\n", "invalid type: unit value, expected field identifier at line 1 column 1"},
    {"top_level_sequence", "- 1\n", "invalid type: sequence, expected struct Pack at line 1 column 1"},
    {"top_level_string", "hello\n", "invalid type: string \"hello\", expected struct Pack at line 1 column 1"},
    {"two_documents", "version: 1\n---\nversion: 1\n",
     "deserializing from YAML containing more than one document is not supported"},
    {"empty_text", "", "EOF while parsing a value"},
    {"comment_only", "# nothing\n", "EOF while parsing a value"},
    {"alias", "version: &v 1\nfailed: *v\n", "aliases are not supported at line 2 column 9"},
    {"chinese_version", "version: 2\n", "不支持的规则版本 2", true},
    {"chinese_lines", "version: 1\nfailed: []\n", "failed 需要至少一句台词，每句须非空、无控制字符且不重复", true},
    {"chinese_family_words", "version: 1\nfamilies:\n  - {commands: [\"a b\"], editing: [\"x\"]}\n",
     "families 只接受单词工具名：[\"a b\"]", true},
    {"chinese_no_commands", "version: 1\ngroups:\n  - {commands: [], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}\n",
     "commands 至少需要一个匹配项", true},
    {"chinese_pattern", "version: 1\ngroups:\n  - {commands: [\"a;b\"], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}\n",
     "无效的命令匹配项 \"a;b\"", true},
    {"chinese_duplicate", "version: 1\nfamilies:\n  - {commands: [\"x\", \"x\"], editing: [\"a\"]}\n",
     "规则文件中有重复匹配项 \"x\"", true},
    {"chinese_yaml_message_stays_english", "version: 1\nfamilies:\n  - {commands: [\"x\"], running: [\"a\"]}\n",
     "unknown field `running`, expected `commands` or `editing` at line 3 column 23", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, PetPackMerge, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PetPack, SyntaxErrorsNameTheirPlace) {
  const auto message = merge("version: 1\nfailed: [\"a\"\n");
  ASSERT_TRUE(message);
  // The list is never closed, so the error is placed where the text ends, at the start of the line
  // after its two lines. Only this ending is compared, not the wording before it.
  EXPECT_TRUE(message->ends_with(" at line 3 column 1")) << *message;
}

TEST(PetPack, PatternSyntax) {
  const auto group = [](std::string_view pattern) {
    return fmt::format("version: 1\ngroups:\n  - {{commands: [\"{}\"], editing: [\"a\"], running: [\"a\"], done: [\"a\"]}}\n",
                       pattern);
  };
  // Words of a pattern are parted by exactly one plain space: a double, leading or trailing space,
  // a tab or a no-break space is refused, and so are an empty pattern, a semicolon and a letter
  // outside ASCII.
  for (const char* bad : {"git  status", " git", "git ", "a;b", "caf\\u00e9", "", "a\\tb", "a\\u00a0b"}) {
    const auto message = merge(group(bad));
    ASSERT_TRUE(message) << bad;
    EXPECT_TRUE(message->starts_with("invalid command pattern \"")) << *message;
  }
  // The rejected pattern is quoted in the message with its control character escaped, in hex
  // without leading zeros, so the bell does not reach the terminal.
  EXPECT_EQ(merge(group("a\\u0007")), "invalid command pattern \"a\\u{7}\"");
  for (const char* good : {"python3 -m pip install", "a+b-c.d/e:f=g@h_i", "X9"}) EXPECT_FALSE(merge(group(good))) << good;
}

TEST(PetPack, OneFailedLineReplacesOnlyThatList) {
  Pack pack = builtin(false);
  // A copy from before the merge, since the merge changes the pack in place and the untouched
  // lists have to be compared with something.
  const Pack before = pack;
  ASSERT_FALSE(pack.merge_document("version: 1\nfailed: [\"Oops\"]\n", false));
  EXPECT_EQ(pack.failed, std::vector<std::string>{"Oops"});
  EXPECT_EQ(pack.command_not_found, before.command_not_found);
  EXPECT_EQ(pack.interrupted, before.interrupted);
  EXPECT_EQ(pack.rules, before.rules);
}

TEST(PetPack, UserGroupTakesOverOnePattern) {
  Pack pack = builtin(false);
  ASSERT_FALSE(pack.merge_document(
      "version: 1\ngroups:\n  - {commands: [\"git status\"], editing: [\"a\"], running: [\"b\"], done: [\"c\"]}\n", false));
  ASSERT_EQ(pack.rules.size(), 31u);
  // The user's group is appended as rule 31 and only the entry for its own pattern is pointed at
  // it. Rule 10 stays in place and keeps its other patterns, such as "git diff".
  EXPECT_EQ(pack.group_index.at("git status"), 31u);
  EXPECT_EQ(pack.group_index.at("git diff"), 10u);
  EXPECT_EQ(pack.match_command("git status -s"), 31u);
  EXPECT_EQ(pack.match_command("git log"), 10u);
}

// A group pattern that opens the command beats the family of its first word: "git status" gives
// group 10, while "git blame" falls back to family 1. Matching goes by whole words and minds case,
// so "lsx" and "Git status" find nothing. Trailing blanks are ignored, the ideographic space among
// them.
TEST(PetPack, MatchCommand) {
  const Pack pack = builtin(false);
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"python3 -m pip install requests", 15}, {"pip3", 3}, {"git blame", 1}, {"", std::nullopt},
      {"   ", std::nullopt}, {"git status", 10}, {"git status\t \u3000", 10}, {"git", 1},
      {"cargo", 2}, {"cargo test", 13}, {"cargo test --release", 13}, {"docker compose ps -a", 29},
      {"docker compose", 4}, {"ls -la", 5}, {"lsx", std::nullopt}, {"gi", std::nullopt}, {"Git status", std::nullopt},
  };
  for (const auto& [text, rule] : cases) EXPECT_EQ(pack.match_command(text), rule) << text;
}

// Asks whether the text typed so far can still grow into a pattern. The empty text can, and so can
// "git " with its space, because patterns such as "git status" go on from there.
TEST(PetPack, HasPrefix) {
  const Pack pack = builtin(false);
  for (const char* yes : {"", "g", "git", "git ", "git st", "docker compose l", "journalctl", "uv"}) {
    EXPECT_TRUE(pack.has_prefix(yes)) << yes;
  }
  // "ls " fails although "ls" is a pattern, since none continues after that space. "git  " fails
  // because patterns hold single spaces only.
  for (const char* no : {"gitx", "git  ", "ls ", "zz", "journalctl ", "~"}) EXPECT_FALSE(pack.has_prefix(no)) << no;
}

// A directory of files for one test, removed afterwards.
class PackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps apart test processes running at the same time, and the counter keeps
    // apart the tests within one process.
    dir_ = std::filesystem::temp_directory_path() / fmt::format("vantok_pack_{}_{}", ::getpid(), counter_++);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, std::string_view text) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone opens the path. Binary mode keeps the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
  // GoogleTest builds a new fixture object for each test, so the count has to be static or it
  // would start at 0 every time.
  static inline int counter_ = 0;
};

TEST_F(PackFiles, LoadReportsEveryKindWithThePath) {
  const std::string missing = (dir_ / "missing.yaml").string();
  const std::string fifo = (dir_ / "fifo").string();
  // Opening a FIFO for plain reading blocks until a writer comes. If loading did that before
  // finding out the file's type, this test would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The version line is 11 bytes long, so the file is over the cap by 11. The filler is a YAML
  // comment, which leaves the size as the only thing wrong.
  const std::string big = file("big.yaml", "version: 1\n" + std::string(kMaxPackFileBytes, '#'));
  struct Case {
    std::string path;
    bool chinese;
    IoError::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {missing, false, IoError::Kind::NotFound, missing + ": No such file or directory (os error 2)"},
      {dir_.string(), false, IoError::Kind::InvalidInput, dir_.string() + ": not a regular file"},
      {fifo, true, IoError::Kind::InvalidInput, fifo + ": not a regular file"},
      {big, false, IoError::Kind::InvalidData, big + ": file is larger than 1048576 bytes"},
      {file("latin1.yaml", "version: 1\nfailed: [\"caf\xe9\"]\n"), false, IoError::Kind::InvalidData,
       (dir_ / "latin1.yaml").string() + ": file is not valid UTF-8"},
      {file("v2.yaml", "version: 2\n"), false, IoError::Kind::InvalidData,
       (dir_ / "v2.yaml").string() + ": unsupported rules version 2"},
      {file("v2zh.yaml", "version: 2\n"), true, IoError::Kind::InvalidData,
       (dir_ / "v2zh.yaml").string() + ": 不支持的规则版本 2"},
      {file("a\x1b[2Jb.yaml", ""), false, IoError::Kind::InvalidData,
       (dir_ / "a\\u{1b}[2Jb.yaml").string() + ": EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    const auto pack = Pack::load(c.chinese, c.path);
    ASSERT_FALSE(pack) << c.path;
    EXPECT_EQ(pack.error().kind(), c.kind) << c.path;
    EXPECT_EQ(pack.error().message(), c.message);
  }
}

TEST_F(PackFiles, ExactlyTheCapIsRead) {
  std::string text = "version: 1\n";
  // Fills the file up to the cap and no further: with 1048576 bytes allowed, 1048565 fillers
  // follow the 11-byte version line. Together with the oversized file above this shows that the
  // limit itself is still accepted.
  text += std::string(kMaxPackFileBytes - text.size(), '#');
  const auto pack = Pack::load(false, file("cap.yaml", text));
  ASSERT_TRUE(pack) << pack.error().message();
  EXPECT_EQ(pack->rules.size(), 30u);
}

TEST_F(PackFiles, UserFileExtendsTheChosenLanguage) {
  const std::string path = file("mine.yaml", "version: 1\nfamilies:\n  - {commands: [\"kubectl\"], editing: [\"k8s!\"]}\n");
  for (const bool chinese : {false, true}) {
    const auto pack = Pack::load(chinese, path);
    ASSERT_TRUE(pack) << pack.error().message();
    EXPECT_EQ(pack->rules.size(), 31u);
    // The new family comes after all built-in rules, groups included, and so gets number 31. It
    // matches on the first word alone, whatever arguments follow.
    EXPECT_EQ(pack->match_command("kubectl get pods"), 31u);
    EXPECT_EQ(pack->failed, builtin(chinese).failed);
  }
}

// Mutated built-in documents: every outcome is a pack or a printable message.
TEST(PetPack, MutatedDocumentsNeverCrash) {
  // The fixed seed repeats the same mutations on every run of a build, so a failing round can be
  // reproduced.
  std::mt19937 rng(20261214);
  // Mostly characters with a meaning in YAML, plus a tab, a newline and an escape byte, so that
  // edits often hit the structure and put control characters where a message may quote them.
  const std::string_view alphabet = "-:[]{}\"'&*!|>#,? \n\tax1~\\\x1b";
  for (int round = 0; round < 1500; ++round) {
    std::string text(builtin_pack_text(round % 2 == 1));
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The remainder needs a text that is not empty. Four edits remove at most 32 bytes in all,
      // far less than a built-in document holds.
      const std::size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        // The position is always inside the text, and a count running past the end is cut off by
        // the string itself.
        case 2: text.erase(at, 1 + rng() % 8); break;
        default: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
      }
    }
    Pack pack;
    // An edit can split a multi-byte character, so this call may also get invalid UTF-8, which
    // loading from a file refuses earlier.
    const auto message = pack.merge_document(text, round % 2 == 1);
    if (!message) continue;
    EXPECT_FALSE(message->empty());
    // Nothing of the file reaches a message raw.
    for (const char c : *message) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << *message;
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet

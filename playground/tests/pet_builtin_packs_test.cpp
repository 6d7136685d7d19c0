// The built-in packs' documents, line by line against their shape.

#include <regex>
#include <set>
#include <span>

#include <gtest/gtest.h>

#include "wavelorn_pet/commands/builtin_packs.hpp"
#include "wavelorn_pet/commands/pack.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Checks the built-in English and Chinese pack documents twice over: as raw text, cut into lines
// and held against a generated line-by-line shape, and as the rules that `Pack::load` makes of
// them. Line positions carry the meaning in the text checks, so adding, removing or moving a rule
// shifts the shape, the quoted line numbers and the tables of commands together. The tests share
// no mutable state and may run in any order. Splitting keeps blank lines as empty strings, since
// the shape counts them too.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      // A non-fatal failure, because gtest's fatal ones need a void function. The break must
      // follow it: `npos + 1` wraps to 0, so nothing would be removed and the loop would never
      // end. The unfinished tail stays out of the result.
      ADD_FAILURE() << "last line without a line break";
      break;
    }
    out.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return out;
}

// Line patterns: `L` a flow list of double-quoted strings.
const std::string kList = R"re(\[("[^"\\]+")(, "[^"\\]+")*\])re";

std::vector<std::string> expected_shape() {
  std::vector<std::string> shape = {"version: 1", "command_not_found: L", "failed: L", "interrupted: L", "", "families:"};
  for (int i = 0; i < 4; ++i) shape.insert(shape.end(), {"  - commands: L", "    editing: L"});
  shape.insert(shape.end(), {"", "groups:"});
  for (int i = 0; i < 26; ++i) {
    shape.insert(shape.end(), {"  - commands: L", "    editing: L", "    running: L", "    done: L"});
  }
  return shape;
}

// The strings between double quotes, in order and without the quotes. Each match consumes its
// closing quote, so the `, ` between two items is not taken for an item itself.
std::vector<std::string> items(const std::string& line) {
  std::vector<std::string> out;
  static const std::regex item(R"re("([^"\\]+)")re");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), item); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

TEST(PetBuiltinPacks, EveryLineFollowsTheShape) {
  const std::vector<std::string> shape = expected_shape();
  for (const bool chinese : {false, true}) {
    const std::vector<std::string> lines = lines_of(builtin_pack_text(chinese));
    // Fatal, as the loop below indexes `shape`, which has 120 entries, by line number.
    ASSERT_EQ(lines.size(), 120u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only an `L` at the end of the entry becomes the list pattern; the rest of the entry is
      // used as a regex as it stands, so a new key with special characters would need escaping.
      std::string pattern = std::regex_replace(shape[i], std::regex("L$"), kList);
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(pattern))) << i + 1 << ": " << lines[i];
      // Command lists vary in length and are left out here. The three lists at the top (i of 1 to
      // 3) hold five lines each, those of families and groups three.
      if (shape[i].ends_with(": L") && !shape[i].ends_with("commands: L")) {
        const std::vector<std::string> list = items(lines[i]);
        EXPECT_EQ(list.size(), i < 4 ? 5u : 3u) << i + 1;
        // The set drops repeats, so the sizes differ when a list says the same thing twice.
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << i + 1;
      }
    }
  }
}

TEST(PetBuiltinPacks, SameCommandsInBothLanguages) {
  const auto english = lines_of(kBuiltinPackEnglish), chinese = lines_of(kBuiltinPackChinese);
  // Fatal, so that `chinese[i]` below stays in range.
  ASSERT_EQ(english.size(), chinese.size());
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english[i].find("commands:") != std::string::npos) {
      EXPECT_EQ(english[i], chinese[i]);
    }
  }
  const auto load = [](bool zh) { return Pack::load(zh, std::nullopt).value(); };
  const Pack en = load(false), zh = load(true);
  EXPECT_EQ(en.group_index, zh.group_index);
  EXPECT_EQ(en.family_index, zh.family_index);
  // The family commands number 1 + 2 + 7 + 2 = 12. The 120 below is likewise the total of the
  // group commands, and equals the document's line count only by coincidence.
  EXPECT_EQ(en.family_index.size(), 12u);
  EXPECT_EQ(en.group_index.size(), 120u);
}

TEST(PetBuiltinPacks, FamiliesAndGroupsInOrder) {
  using Commands = std::vector<std::string>;
  const std::vector<Commands> families = {
      {"git"}, {"cargo", "go"}, {"npm", "pnpm", "yarn", "bun", "pip", "pip3", "uv"}, {"docker", "podman"}};
  const std::vector<Commands> groups = {
      {"ls", "tree", "eza"},
      {"pwd"},
      {"cd", "pushd", "popd"},
      {"find", "fd", "rg", "grep"},
      {"cat", "less", "head", "tail", "bat"},
      {"git status", "git diff", "git log", "git show"},
      {"git add", "git commit", "git stash"},
      {"git fetch", "git pull", "git push"},
      {"cargo test", "npm test", "pnpm test", "yarn test", "go test", "pytest", "python -m pytest", "python3 -m pytest",
       "uv run pytest", "bun test", "npm run test", "pnpm run test"},
      {"cargo build", "cargo check", "go build", "make", "cmake", "ninja", "npm run build", "pnpm build", "yarn build",
       "bun run build"},
      {"npm install", "pnpm install", "yarn install", "pip install", "pip3 install", "python -m pip install",
       "python3 -m pip install", "uv sync", "npm ci", "pnpm add", "yarn add", "bun install", "cargo fetch"},
      {"mkdir", "touch", "cp", "mv"},
      {"rm", "rmdir", "unlink"},
      {"vim", "nvim", "nano", "vi", "emacs"},
      {"man", "info", "tldr", "help"},
      {"du", "df", "lsblk"},
      {"ps", "top", "htop", "btop"},
      {"tar", "zip", "unzip", "gzip", "gunzip"},
      {"curl", "wget", "ping"},
      {"ssh", "sftp"},
      {"git switch", "git checkout", "git branch"},
      {"git merge", "git rebase", "git cherry-pick"},
      {"cargo fmt", "rustfmt", "gofmt", "go fmt", "ruff format", "prettier", "black"},
      {"cargo clippy", "go vet", "ruff check", "eslint", "npm run lint", "pnpm lint"},
      {"docker ps", "podman ps", "docker compose ps"},
      {"docker logs", "podman logs", "docker compose logs", "journalctl"},
  };
  for (const bool chinese : {false, true}) {
    const Pack pack = Pack::load(chinese, std::nullopt).value();
    // 4 families + 26 groups = 30 rules, families first; the loops below index by that order.
    ASSERT_EQ(pack.rules.size(), families.size() + groups.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
      const auto* family = std::get_if<Family>(&pack.rules[i]);
      ASSERT_NE(family, nullptr) << i;
      EXPECT_EQ(family->commands, families[i]);
      EXPECT_EQ(family->editing.size(), 3u);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
      // Groups follow the families, so group 0 is `rules[4]`. `get_if` gives null when the rule
      // there is a family.
      const auto* group = std::get_if<Group>(&pack.rules[families.size() + i]);
      ASSERT_NE(group, nullptr) << i;
      EXPECT_EQ(group->commands, groups[i]);
      for (const auto* list : {&group->editing, &group->running, &group->done}) EXPECT_EQ(list->size(), 3u);
    }
  }
}

TEST(PetBuiltinPacks, QuotedLinesArePresent) {
  const std::pair<int, std::string> english[] = {
      {2, R"(["Where did that command swim?", "Missing a letter, maybe?", "I couldn't find that command", "Double-check the spelling?", "I don't recognize that name"])"},
      {3, R"(["Uh-oh, hit a snag?", "Let's check the output together", "Want to take another look?", "Where did it get stuck?", "No rush, we'll sort it out"])"},
      {4, R"(["Okay, taking a breather", "Got it, stopping here", "I'll wait right here", "Tucking my tail in too", "Let's float here a bit"])"},
      {8, R"(    editing: ["Checking on the repo?", "What's the plan for git?", "Let's peek at the repo"])"},
      {17, R"(  - commands: ["ls", "tree", "eza"])"},
      {18, R"(    editing: ["What's hiding in here?", "Let me peek too!", "Counting the files?"])"},
      {19, R"(    running: ["Checking them one by one", "Tail tucked, won't block text", "Peeking over the edge"])"},
      {20, R"(    done: ["All listed right here!", "Everything's in plain sight", "Spot what you needed?"])"},
      {52, R"(    done: ["Tests passed!", "Green lights all around!", "Cleared this round!"])"},
  };
  const std::pair<int, std::string> chinese[] = {
      {2, R"(["咦，这条命令游哪儿去了？", "是不是少敲了一个字母？", "我也没找到这条命令", "再瞅瞅它叫什么？", "这名字我没认出来"])"},
      {3, R"(["咦，没顺利结束？", "我陪你看看输出", "要再瞧一眼吗？", "刚才卡在哪一步啦？", "不急，我陪你捋一捋"])"},
      {4, R"(["好，歇一会儿", "收到，先停下", "我就在这儿等你", "好，我也收收尾巴", "在这儿浮一会儿吧"])"},
      {8, R"(    editing: ["要看看仓库吗？", "这回想对仓库做什么？", "我也来逛逛仓库"])"},
      {18, R"(    editing: ["这儿藏着什么？", "让我也瞧一眼", "来数数文件？"])"},
      {19, R"(    running: ["我挨个儿瞧瞧", "尾巴收好，别挡字", "让我探个头"])"},
      {20, R"(    done: ["都在这儿啦", "这一眼看清啦", "有你要找的吗？"])"},
  };
  const auto check = [](std::string_view text, std::span<const std::pair<int, std::string>> quoted) {
    const auto lines = lines_of(text);
    // `ends_with` lets an entry leave out the start of its line. The index is not checked, so a
    // number must lie within the document.
    for (const auto& [number, line] : quoted) EXPECT_TRUE(lines[number - 1].ends_with(line)) << number;
  };
  check(kBuiltinPackEnglish, english);
  check(kBuiltinPackChinese, chinese);
  EXPECT_EQ(lines_of(kBuiltinPackEnglish)[48], R"(  - commands: ["cargo test", "npm test", "pnpm test", "yarn test", "go test", "pytest", "python -m pytest", "python3 -m pytest", "uv run pytest", "bun test", "npm run test", "pnpm run test"])");
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet

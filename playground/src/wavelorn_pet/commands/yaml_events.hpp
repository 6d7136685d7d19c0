#pragma once
// libyaml's event parser as a stream of plain values: each event copied out
// with its place (1-based line and column), aliases refused where they stand.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace vantok::playground::wavelorn_pet {

struct YamlEvent {
  enum class Kind : std::uint8_t {
    StreamStart, StreamEnd, DocumentStart, DocumentEnd, Scalar, SequenceStart, SequenceEnd, MappingStart, MappingEnd,
  };
  Kind kind = Kind::StreamEnd;
  // A scalar's text.
  std::string value;
  // A scalar whose meaning follows from its text (plain, or tagged other than
  // as a string); other scalars are strings.
  bool resolved = false;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  // " at line {line} column {column}".
  std::string place() const;
};

class YamlEvents {
 public:
  // `text` must outlive the stream.
  explicit YamlEvents(std::string_view text);
  ~YamlEvents();
  YamlEvents(const YamlEvents&) = delete;
  YamlEvents& operator=(const YamlEvents&) = delete;

  // The next event, or the parser's message; after an error every call
  // repeats it.
  std::expected<YamlEvent, std::string> next();

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace vantok::playground::wavelorn_pet

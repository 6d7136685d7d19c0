/*
 * Wraps libyaml's parser so that each call to next() gives one event as a plain value. The
 * constructor hands the text to the parser; next() pulls an event, copies kind, scalar text and
 * place out of it, and frees it before returning. The first failure, whether from set-up, the
 * parser or an alias, is kept in Parser::error and ends the stream for good.
 */
#include "wavelorn_pet/commands/yaml_events.hpp"

#include <yaml.h>

#include <fmt/format.h>

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::string_view kStringTag = "tag:yaml.org,2002:str";

std::string at(const yaml_mark_t& mark) { return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1); }

std::string parser_message(const yaml_parser_t& p) {
  if (p.error == YAML_MEMORY_ERROR) return "out of memory while parsing YAML";
  std::string out;
  if (p.context != nullptr) out = fmt::format("{}, ", p.context);
  out += p.problem != nullptr ? p.problem : "invalid YAML";
  // A reader error concerns the raw bytes, before they are counted into lines, so it is placed by
  // byte offset.
  if (p.error == YAML_READER_ERROR) return out + fmt::format(" at byte {}", p.problem_offset);
  return out + at(p.problem_mark);
}

}  // namespace

std::string YamlEvent::place() const { return fmt::format(" at line {} column {}", line, column); }

struct YamlEvents::Parser {
  yaml_parser_t parser{};
  std::string error;
};

YamlEvents::YamlEvents(std::string_view text) : parser_(std::make_unique<Parser>()) {
  if (yaml_parser_initialize(&parser_->parser) == 0) {
    parser_->error = "out of memory while parsing YAML";
    return;
  }
  yaml_parser_set_input_string(&parser_->parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

YamlEvents::~YamlEvents() { yaml_parser_delete(&parser_->parser); }

std::expected<YamlEvent, std::string> YamlEvents::next() {
  // An empty `error` means no failure so far; after a failed initialize this also keeps
  // yaml_parser_parse from being called.
  if (!parser_->error.empty()) return std::unexpected(parser_->error);
  yaml_event_t e;
  if (yaml_parser_parse(&parser_->parser, &e) == 0) {
    parser_->error = parser_message(parser_->parser);
    return std::unexpected(parser_->error);
  }
  YamlEvent out;
  // libyaml's marks count from 0, hence the + 1.
  out.line = e.start_mark.line + 1;
  out.column = e.start_mark.column + 1;
  using K = YamlEvent::Kind;
  switch (e.type) {
    case YAML_STREAM_START_EVENT: out.kind = K::StreamStart; break;
    case YAML_STREAM_END_EVENT: case YAML_NO_EVENT: out.kind = K::StreamEnd; break;
    case YAML_DOCUMENT_START_EVENT: out.kind = K::DocumentStart; break;
    case YAML_DOCUMENT_END_EVENT: out.kind = K::DocumentEnd; break;
    case YAML_SEQUENCE_START_EVENT: out.kind = K::SequenceStart; break;
    case YAML_SEQUENCE_END_EVENT: out.kind = K::SequenceEnd; break;
    case YAML_MAPPING_START_EVENT: out.kind = K::MappingStart; break;
    case YAML_MAPPING_END_EVENT: out.kind = K::MappingEnd; break;
    case YAML_SCALAR_EVENT: {
      const auto& s = e.data.scalar;
      out.kind = K::Scalar;
      // Copied by length, since an escape in a quoted scalar can put a NUL inside.
      out.value.assign(reinterpret_cast<const char*>(s.value), s.length);
      const bool string_tag = s.tag != nullptr && reinterpret_cast<const char*>(s.tag) == kStringTag;
      // `5` and `!!int 5` are resolved; `"5"`, `!!str 5` and `!!int "5"` aren't, so they stay
      // text.
      out.resolved = s.plain_implicit != 0 || (s.tag != nullptr && !string_tag && s.style == YAML_PLAIN_SCALAR_STYLE);
      break;
    }
    case YAML_ALIAS_EVENT:
      // Expanding aliases would let a small file stand for a huge one.
      parser_->error = "aliases are not supported" + out.place();
      yaml_event_delete(&e);
      return std::unexpected(parser_->error);
  }
  yaml_event_delete(&e);
  return out;
}

}  // namespace vantok::playground::wavelorn_pet

// The pack file's structure over libyaml's events. Every collection is
// entered only where the structure has one, so nesting never grows past it.

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "vantok/render/text.hpp"
#include "wavelorn_pet/commands/pack_document.hpp"
#include "wavelorn_pet/commands/yaml_events.hpp"
#include "wavelorn_pet/commands/yaml_scalar.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using K = YamlEvent::Kind;
template <class T>
using Read = std::expected<T, std::string>;
using Fail = std::unexpected<std::string>;
using render::text::escape_debug;

// Names the event for the "invalid type" message. Integers are shown by value, so `0x10` reads as
// integer `16`; one past 64 bits has no magnitude and is shown as written.
std::string found(const YamlEvent& e) {
  if (e.kind == K::SequenceStart) return "sequence";
  if (e.kind == K::MappingStart) return "map";
  if (!e.resolved) return "string " + escape_debug(e.value);
  const PlainScalar s = resolve_plain_scalar(e.value);
  switch (s.kind) {
    case PlainScalar::Kind::Null: return "unit value";
    case PlainScalar::Kind::Bool: return fmt::format("boolean `{}`", s.boolean);
    case PlainScalar::Kind::Int:
      if (s.magnitude) return fmt::format("integer `{}{}`", s.negative ? "-" : "", *s.magnitude);
      return fmt::format("integer `{}`", e.value);
    case PlainScalar::Kind::Float: return fmt::format("floating point `{}`", e.value);
    case PlainScalar::Kind::String: break;
  }
  return "string " + escape_debug(e.value);
}

Fail type_error(const YamlEvent& e, std::string_view what) {
  return Fail(fmt::format("invalid type: {}, expected {}{}", found(e), what, e.place()));
}

bool is_null(const YamlEvent& e) { return e.kind == K::Scalar && e.resolved && is_yaml_null(e.value); }

// Any scalar but null.
Read<std::string> read_string(const YamlEvent& e, std::string_view what) {
  // The text is kept as written whatever it would resolve to, so `true` or `0x10` in a list
  // becomes that very string.
  if (e.kind != K::Scalar || is_null(e)) return type_error(e, what);
  return e.value;
}

// Takes an unquoted integer from 0 to 4294967295, in whatever base it is written. `-1` and
// `4294967296` are the right type but out of range and get "invalid value"; `"1"` in quotes or
// `1.0` gets "invalid type".
Read<std::uint32_t> read_version(const YamlEvent& e) {
  if (e.kind == K::Scalar && e.resolved) {
    const PlainScalar s = resolve_plain_scalar(e.value);
    if (s.kind == PlainScalar::Kind::Int) {
      if (!s.negative && s.magnitude && *s.magnitude <= UINT32_MAX) return static_cast<std::uint32_t>(*s.magnitude);
      return Fail(fmt::format("invalid value: {}, expected u32{}", found(e), e.place()));
    }
  }
  return type_error(e, "u32");
}

// The caller has already pulled the start event, so this reads on from the first item and consumes
// the matching SequenceEnd. A nested sequence or mapping is refused by read_string at its start
// event, so the loop can't meet an end that belongs to another collection.
Read<std::vector<std::string>> read_strings(YamlEvents& events, const YamlEvent& start) {
  if (start.kind != K::SequenceStart) return type_error(start, "a sequence");
  std::vector<std::string> out;
  while (true) {
    auto e = events.next();
    if (!e) return Fail(std::move(e.error()));
    if (e->kind == K::SequenceEnd) return out;
    auto s = read_string(*e, "a string");
    if (!s) return Fail(std::move(s.error()));
    out.push_back(std::move(*s));
  }
}

// Null stands for an absent list.
Read<std::optional<std::vector<std::string>>> read_optional_strings(YamlEvents& events, const YamlEvent& start) {
  if (is_null(start)) return std::nullopt;
  return read_strings(events, start);
}

// A mapping's name in messages, its keys in the order they are checked for
// absence, and which of them are required (bit i for key i).
struct Shape {
  std::string_view name;
  std::span<const std::string_view> fields;
  // One bit per field, as in read_struct's `seen`, so a shape can hold up to 32 fields.
  std::uint32_t required;
};

std::string expected_fields(std::span<const std::string_view> fields) {
  if (fields.size() == 2) return fmt::format("expected `{}` or `{}`", fields[0], fields[1]);
  std::string out = "expected one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) out += fmt::format("{}`{}`", i > 0 ? ", " : "", fields[i]);
  return out;
}

// Reads a mapping of `shape`, handing each key's index and value event to
// `on_field`; unknown, repeated and missing keys are refused.
template <class OnField>
Read<void> read_struct(YamlEvents& events, const YamlEvent& start, const Shape& shape, OnField&& on_field) {
  if (start.kind != K::MappingStart) return type_error(start, shape.name);
  std::uint32_t seen = 0;
  while (true) {
    auto key = events.next();
    if (!key) return Fail(std::move(key.error()));
    if (key->kind == K::MappingEnd) break;
    auto name = read_string(*key, "field identifier");
    if (!name) return Fail(std::move(name.error()));
    const auto it = std::find(shape.fields.begin(), shape.fields.end(), *name);
    // Refusing at the key means the events of the unknown value, however deep, are never pulled.
    if (it == shape.fields.end()) {
      return Fail(fmt::format("unknown field {}, {}{}", escape_debug(*name, '`'), expected_fields(shape.fields),
                              key->place()));
    }
    // The bit number is the key's index: `groups`, at index 5 of kPackFields, gives 1 << 5 = 32.
    const std::uint32_t bit = 1u << (it - shape.fields.begin());
    if ((seen & bit) != 0) return Fail(fmt::format("duplicate field {}{}", escape_debug(*name, '`'), key->place()));
    seen |= bit;
    auto value = events.next();
    if (!value) return Fail(std::move(value.error()));
    // `on_field` must consume the value up to its closing event, or the loop would take what is
    // left of it for the next key.
    if (auto r = on_field(static_cast<std::size_t>(it - shape.fields.begin()), *value); !r) return r;
  }
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    // Shifts bind tighter than &, so this reads bit i of each mask. With required 0b11 and seen
    // 0b01, i = 1 reports the second field. A missing key has no place of its own, so the message
    // points to the mapping's start.
    if ((shape.required >> i & 1u) != 0 && (seen >> i & 1u) == 0) {
      return Fail(fmt::format("missing field `{}`{}", shape.fields[i], start.place()));
    }
  }
  return {};
}

// The order is part of the code: an index into these tables is the bit in `required`, the slot in
// read_lists and the case number in read_pack. Moving a name means changing those as well.
constexpr std::array<std::string_view, 2> kFamilyFields = {"commands", "editing"};
constexpr std::array<std::string_view, 4> kGroupFields = {"commands", "editing", "running", "done"};
constexpr std::array<std::string_view, 6> kPackFields = {"version",     "command_not_found", "failed",
                                                         "interrupted", "families",          "groups"};

// A mapping whose every key holds a list of strings, read into `lists` in
// the order of the shape's fields.
template <std::size_t N>
Read<void> read_lists(YamlEvents& events, const YamlEvent& start, const Shape& shape,
                      const std::array<std::vector<std::string>*, N>& lists) {
  // `i` is an index into shape.fields, so the shape must have no more than N fields.
  return read_struct(events, start, shape, [&](std::size_t i, const YamlEvent& value) -> Read<void> {
    auto list = read_strings(events, value);
    if (!list) return Fail(std::move(list.error()));
    *lists[i] = std::move(*list);
    return {};
  });
}

Read<Family> read_family(YamlEvents& events, const YamlEvent& start) {
  Family f;
  // Fields and pointers pair by position: commands goes to f.commands, editing to f.editing. 0b11
  // makes both keys required, though an empty list still passes here.
  auto r = read_lists<2>(events, start, {"struct Family", kFamilyFields, 0b11}, {&f.commands, &f.editing});
  if (!r) return Fail(std::move(r.error()));
  return f;
}

Read<Group> read_group(YamlEvents& events, const YamlEvent& start) {
  Group g;
  auto r = read_lists<4>(events, start, {"struct Group", kGroupFields, 0b1111},
                         {&g.commands, &g.editing, &g.running, &g.done});
  if (!r) return Fail(std::move(r.error()));
  return g;
}

// A sequence of mappings read by `read_item`; null is an empty sequence.
template <class T, class ReadItem>
Read<std::vector<T>> read_items(YamlEvents& events, const YamlEvent& start, ReadItem read_item) {
  std::vector<T> out;
  // A bare `groups:` thus ends up the same as no key at all.
  if (is_null(start)) return out;
  if (start.kind != K::SequenceStart) return type_error(start, "a sequence");
  while (true) {
    auto e = events.next();
    if (!e) return Fail(std::move(e.error()));
    if (e->kind == K::SequenceEnd) return out;
    // `read_item` gets the item's first event and must read through its last, so the next pull is
    // either another item or the SequenceEnd.
    auto item = read_item(events, *e);
    if (!item) return Fail(std::move(item.error()));
    out.push_back(std::move(*item));
  }
}

Read<PackDocument> read_pack(YamlEvents& events, const YamlEvent& start) {
  PackDocument doc;
  // 0b1 requires only `version`, bit 0; the other members keep their defaults when their keys are
  // absent.
  auto r = read_struct(events, start, {"struct Pack", kPackFields, 0b1},
                       [&](std::size_t i, const YamlEvent& value) -> Read<void> {
                         switch (i) {
                           case 0: {
                             auto v = read_version(value);
                             if (!v) return Fail(std::move(v.error()));
                             doc.version = *v;
                             return {};
                           }
                           case 1: case 2: case 3: {
                             auto list = read_optional_strings(events, value);
                             if (!list) return Fail(std::move(list.error()));
                             (i == 1 ? doc.command_not_found : i == 2 ? doc.failed : doc.interrupted) = std::move(*list);
                             return {};
                           }
                           case 4: {
                             auto families = read_items<Family>(events, value, read_family);
                             if (!families) return Fail(std::move(families.error()));
                             doc.families = std::move(*families);
                             return {};
                           }
                           // Index 5, `groups`: the index comes from kPackFields, so no value
                           // above 5 arrives. A field added there would land here unless given its
                           // own case.
                           default: {
                             auto groups = read_items<Group>(events, value, read_group);
                             if (!groups) return Fail(std::move(groups.error()));
                             doc.groups = std::move(*groups);
                             return {};
                           }
                         }
                       });
  if (!r) return Fail(std::move(r.error()));
  return doc;
}

}  // namespace

// Steps through the fixed order of events: StreamStart, DocumentStart, the root value,
// DocumentEnd, then StreamEnd or a second DocumentStart. read_pack must finish exactly at the
// root's MappingEnd, or the pulls after it would take the wrong events.
std::expected<PackDocument, std::string> read_pack_document(std::string_view text) {
  YamlEvents events(text);
  auto stream_start = events.next();
  if (!stream_start) return Fail(std::move(stream_start.error()));
  auto document_start = events.next();
  if (!document_start) return Fail(std::move(document_start.error()));
  // Empty text, or nothing but comments, has no document, so the stream ends right after it
  // starts.
  if (document_start->kind == K::StreamEnd) return Fail("EOF while parsing a value");
  auto root = events.next();
  if (!root) return Fail(std::move(root.error()));
  auto doc = read_pack(events, *root);
  if (!doc) return doc;
  auto document_end = events.next();
  if (!document_end) return Fail(std::move(document_end.error()));
  // Pulled even though the pack is complete, so that a syntax error after it or a further document
  // refuses the file.
  auto after = events.next();
  if (!after) return Fail(std::move(after.error()));
  if (after->kind == K::DocumentStart) {
    return Fail("deserializing from YAML containing more than one document is not supported");
  }
  return doc;
}

}  // namespace vantok::playground::wavelorn_pet

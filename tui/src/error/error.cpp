/*
 * Renders errors as text in two forms, a sentence for users and a structured form for debugging,
 * and gives access to wrapped causes. Each form visits the variant that holds the error and
 * formats the alternative found there. Layout and IO errors delegate to the same form of their
 * inner error, so a debug text stays in debug form all the way down.
 */
#include "vantok/tui/error.hpp"

#include "vantok/render/text.hpp"

namespace vantok::tui {

namespace {

// Joins several lambdas into one callable for std::visit, which picks the overload by the type
// held. An alternative without a matching lambda fails to compile, so a new error kind has to be
// added to each visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string quoted(const std::string& s) { return render::text::escape_debug(s); }

}  // namespace

// std::visit needs the same return type from every lambda, which is why the fixed text is wrapped
// in std::string.
std::string TuiError::message() const {
  return std::visit(
      Overloaded{
          [](const InvalidConfig& e) { return fmt::format("Invalid widget configuration: {}", e.text); },
          [](const CircularContainment&) { return std::string("Circular containment detected"); },
          [](const WidgetNotFound& e) { return fmt::format("Widget not found: {}", e.text); },
          [](const RenderError& e) { return fmt::format("Render error: {}", e.message); },
          [](const LayoutError& e) { return fmt::format("Layout error: {}", e.source.message()); },
          [](const EventError& e) { return fmt::format("Event handling error: {}", e.message); },
          [](const Io& e) { return fmt::format("IO error: {}", e.error.message()); },
      },
      value_);
}

// Text fields are escaped and doubled braces print as single ones, giving for example `RenderError
// { message: ... }`.
std::string TuiError::debug() const {
  return std::visit(
      Overloaded{
          [](const InvalidConfig& e) { return fmt::format("InvalidConfig({})", quoted(e.text)); },
          [](const CircularContainment&) { return std::string("CircularContainment"); },
          [](const WidgetNotFound& e) { return fmt::format("WidgetNotFound({})", quoted(e.text)); },
          [](const RenderError& e) { return fmt::format("RenderError {{ message: {} }}", quoted(e.message)); },
          [](const LayoutError& e) { return fmt::format("LayoutError {{ source: {} }}", e.source.debug()); },
          [](const EventError& e) { return fmt::format("EventError {{ message: {} }}", quoted(e.message)); },
          [](const Io& e) { return fmt::format("Io({})", e.error.debug()); },
      },
      value_);
}

// Null when another kind of error is held. The pointer refers into this object, so it must not be
// used after the error is destroyed or assigned to.
const LayoutEngineError* TuiError::layout_error() const {
  const auto* layout = std::get_if<LayoutError>(&value_);
  return layout ? &layout->source : nullptr;
}

const IoError* TuiError::io_error() const {
  const auto* io = std::get_if<Io>(&value_);
  return io ? &io->error : nullptr;
}

std::string LayoutEngineError::message() const {
  return std::visit(
      Overloaded{
          [](const ChildIndexOutOfBounds& e) {
            return fmt::format("Index {} is out of bounds for parent node {} with {} children", e.child_index,
                               e.parent.value, e.child_count);
          },
          [](const InvalidParentNode& e) { return fmt::format("Parent node {} is not in the layout tree", e.node.value); },
          [](const InvalidChildNode& e) { return fmt::format("Child node {} is not in the layout tree", e.node.value); },
          [](const InvalidInputNode& e) { return fmt::format("Input node {} is not in the layout tree", e.node.value); },
      },
      value_);
}

// The inner ids are plain values, so the `NodeId(...)` wrapper is written out in each format
// string.
std::string LayoutEngineError::debug() const {
  return std::visit(
      Overloaded{
          [](const ChildIndexOutOfBounds& e) {
            return fmt::format("ChildIndexOutOfBounds {{ parent: NodeId({}), child_index: {}, child_count: {} }}",
                               e.parent.value, e.child_index, e.child_count);
          },
          [](const InvalidParentNode& e) { return fmt::format("InvalidParentNode(NodeId({}))", e.node.value); },
          [](const InvalidChildNode& e) { return fmt::format("InvalidChildNode(NodeId({}))", e.node.value); },
          [](const InvalidInputNode& e) { return fmt::format("InvalidInputNode(NodeId({}))", e.node.value); },
      },
      value_);
}

}  // namespace vantok::tui

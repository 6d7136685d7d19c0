/*
 * Checks the run-time borrow rules of BorrowCell and the type-checked payload of Message and
 * Handler. A broken rule shows up as a panic, whose text testing::panic_message hands back for
 * comparison. The borrow guards work by scope, so the order and lifetime of the locals in the
 * first test are part of what it checks.
 */
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/message.hpp"

namespace vantok::tui {
namespace {

TEST(BorrowCell, ManyReadersOrOneWriter) {
  BorrowCell<std::vector<int>> cell;
  {
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_TRUE(a->empty());
    // Both readers must still be alive here; they end with the block, which is what lets the
    // writer below start.
    EXPECT_EQ(testing::panic_message([&] { cell.borrow_mut(); }), "already borrowed");
  }
  {
    auto w = cell.borrow_mut();
    w->push_back(1);
    EXPECT_EQ(testing::panic_message([&] { cell.borrow(); }), "already mutably borrowed");
    EXPECT_EQ(testing::panic_message([&] { cell.borrow_mut(); }), "already borrowed");
    // Ends the write borrow before the scope does; without it the read on the next line would
    // panic.
    w.release();
    EXPECT_EQ(cell.borrow()->size(), 1u);
  }
  EXPECT_FALSE(cell.is_borrowed());
}

TEST(Message, CarriesAnyTypeAndChecksItOnTheWayOut) {
  struct Quit {};
  enum class AppMsg { Open, Close };
  Message m = Message::of(AppMsg::Close);
  EXPECT_TRUE(m.is<AppMsg>());
  EXPECT_FALSE(m.is<Quit>());
  EXPECT_EQ(std::move(m).take<AppMsg>(), AppMsg::Close);

  Message wrong = Message::of(Quit{});
  std::string message = testing::panic_message([&] { std::move(wrong).take<AppMsg>(); });
  // Checks the prefix alone, since the type names that follow are not fixed text.
  EXPECT_EQ(message.rfind("message type mismatch: expected ", 0), 0u) << message;

  // Move-only payloads are fine.
  Message owned = Message::of(std::make_unique<int>(7));
  EXPECT_EQ(*std::move(owned).take<std::unique_ptr<int>>(), 7);
}

}  // namespace
}  // namespace vantok::tui

namespace vantok::tui {
namespace {

TEST(Message, HandlersWrapTypedCallables) {
  enum class AppMsg { Typed };
  Handler<std::string> on_change = handler<std::string>([](const std::string& s) { return s.size(); });
  // The payload type is whatever the callable returns, here std::size_t, so take must name that
  // type and not the handler's argument type.
  EXPECT_EQ(on_change("abc").take<std::size_t>(), 3u);

  Handler<int> maybe = handler<int>([](int k) -> std::optional<AppMsg> {
    if (k == 0) return std::nullopt;
    return AppMsg::Typed;
  });
  // A nullopt from the callable becomes a message without a value, while a filled optional is
  // unwrapped to its AppMsg.
  EXPECT_FALSE(maybe(0).has_value());
  EXPECT_TRUE(maybe(1).is<AppMsg>());
}

}  // namespace
}  // namespace vantok::tui

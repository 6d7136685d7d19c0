#pragma once
// The byte writer every frame goes through: either a file descriptor behind
// one large buffer (standard output for the event loop), or a caller's byte
// array that every write appends to. Writes only append; the terminal sees
// the bytes at `flush`, or earlier when the buffer fills up.
//
// Errors are sticky: the first failed write is kept, and later writes are
// dropped until the owner takes the error. Frame writers therefore check
// `ok()` at the points where the failure has to end their work.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantok/render/clock.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::render {

using IoResult = std::expected<void, IoError>;

// Where a buffered writer's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual IoResult write_all(std::string_view bytes) = 0;
  virtual IoResult flush() = 0;
  // From here on a write waits for the destination at most until
  // `deadline` as `clock` tells (see `Terminal::end_by`).
  virtual void end_by(Instant /*deadline*/, SharedClock /*clock*/) {}
};

// A file descriptor, written in full: interrupted writes are retried, a
// non-blocking descriptor is waited for, and a closed reader is reported as
// a broken pipe instead of raising SIGPIPE. The descriptor is not owned.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd);
  IoResult write_all(std::string_view bytes) override;
  IoResult flush() override { return {}; }
  void end_by(Instant deadline, SharedClock clock) override {
    deadline_ = deadline;
    clock_ = std::move(clock);
  }

 private:
  IoResult write_through(std::string_view bytes);
  int fd_;
  std::optional<Instant> deadline_;
  SharedClock clock_;
  // Only pipes and sockets raise SIGPIPE; a terminal write is spared the
  // four signal-mask calls that guard against it.
  bool may_raise_sigpipe_;
};

class TerminalWriter {
 public:
  static constexpr std::size_t kStdoutCapacity = 256 * 1024;

  // Appends to `bytes`, which must outlive the writer; flushing does nothing.
  explicit TerminalWriter(std::string& bytes) : bytes_(&bytes) {}
  // Buffers up to `capacity` bytes in front of `sink`; 0 passes every write
  // straight through.
  TerminalWriter(std::unique_ptr<OutputSink> sink, std::size_t capacity);
  // Standard output behind a 256 KiB buffer.
  static TerminalWriter standard_output();

  TerminalWriter(TerminalWriter&& other) noexcept;
  TerminalWriter& operator=(TerminalWriter&& other) noexcept;
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  void write(std::string_view bytes) {
    if (error_) return;
    if (sink_ && bytes_->size() + bytes.size() > capacity_) {
      spill(bytes);
      return;
    }
    bytes_->append(bytes);
  }
  void write(std::span<const std::uint8_t> bytes) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  void put(char c) { write(std::string_view(&c, 1)); }
  void decimal(std::uint32_t n);
  // Writes out everything buffered and flushes the sink.
  void flush();
  // The sink's writes wait at most until `deadline` from here on.
  void end_by(Instant deadline, SharedClock clock) {
    if (sink_) sink_->end_by(deadline, std::move(clock));
  }

  bool ok() const { return !error_; }
  // The first error since the last `take_error`, which clears it.
  IoResult status() const;
  std::optional<IoError> take_error();
  // Bytes written but not yet handed to the sink (all bytes for an in-memory
  // writer).
  std::string_view pending() const { return *bytes_; }

 private:
  void spill(std::string_view bytes);
  void fail(IoError error);

  std::string own_;
  std::string* bytes_ = &own_;
  std::unique_ptr<OutputSink> sink_;
  std::size_t capacity_ = 0;
  std::optional<IoError> error_;
};

}  // namespace vantok::render

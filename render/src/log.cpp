/*
 * Keeps one log sink for the whole process and passes records to it. The sink and its mutex are
 * function-local statics, built on first use, so logging works even during static initialisation.
 * CaptureSink stores records in memory under a mutex of its own, and its Installed scope swaps a
 * capture in and puts the former sink and level back at its end.
 */
#include "vantok/render/log.hpp"

#include <mutex>

namespace vantok::log {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Sink>& sink_slot() {
  static std::shared_ptr<Sink> sink;
  return sink;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Off: return "OFF";
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

// Returns the former sink, so the caller can restore it, and its last reference is not dropped
// under the lock.
std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink) {
  std::lock_guard lock(sink_mutex());
  std::swap(sink_slot(), sink);
  return sink;
}

void CaptureSink::write(const Record& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<Record> CaptureSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> CaptureSink::messages(std::string_view target) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_) {
    if (r.target.name == target) out.push_back(r.message);
  }
  return out;
}

void CaptureSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

CaptureSink::Installed::Installed(Level level)
    : sink_(std::make_shared<CaptureSink>()), previous_(set_sink(sink_)), previous_level_(max_level()) {
  // The former level was read in the initialisers, before this replaces it.
  set_max_level(level);
}

CaptureSink::Installed::~Installed() {
  set_max_level(previous_level_);
  set_sink(std::move(previous_));
}

namespace detail {

// The copied pointer keeps the sink alive while it writes outside the lock, so a sink may call
// set_sink without deadlock. A sink just replaced may still receive a record.
void dispatch(Record record) {
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = sink_slot();
  }
  if (sink) sink->write(record);
}

}  // namespace detail
}  // namespace vantok::log

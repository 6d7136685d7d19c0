#pragma once
// The logging facade: records with a level and a target, one process-wide
// maximum level and one pluggable sink. A record above the maximum level is
// never formatted.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vantok::log {

enum class Level : unsigned char { Off = 0, Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

// A record's origin: the short target (e.g. "render::buffer") and the module
// path it belongs to (e.g. "vantok_render::buffer").
struct Target {
  std::string_view name;
  std::string_view module;
};

struct Record {
  Level level;
  Target target;
  std::string message;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// Keeps every record; for tests. Install it with `CaptureSink::install`,
// which also raises the maximum level and restores both when it ends.
class CaptureSink : public Sink {
 public:
  void write(const Record& record) override;
  std::vector<Record> records() const;
  // The messages of the records under one target name.
  std::vector<std::string> messages(std::string_view target) const;
  void clear();

  class Installed {
   public:
    explicit Installed(Level level);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    CaptureSink& sink() { return *sink_; }
    CaptureSink* operator->() { return sink_.get(); }

   private:
    std::shared_ptr<CaptureSink> sink_;
    std::shared_ptr<Sink> previous_;
    Level previous_level_;
  };
  static Installed install(Level level = Level::Trace) { return Installed(level); }

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

namespace detail {
inline std::atomic<Level> max_level{Level::Off};
void dispatch(Record record);
}  // namespace detail

inline Level max_level() { return detail::max_level.load(std::memory_order_relaxed); }
inline void set_max_level(Level level) { detail::max_level.store(level, std::memory_order_relaxed); }
inline bool enabled(Level level) { return level != Level::Off && level <= max_level(); }

// Installs the sink every record goes to; nullptr drops records. Returns the
// previous sink.
std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink);

template <class... Args>
void emit(Level level, Target target, fmt::format_string<Args...> format, Args&&... args) {
  if (!enabled(level)) return;
  detail::dispatch(Record{level, target, fmt::format(format, std::forward<Args>(args)...)});
}

template <class... Args>
void error(Target t, fmt::format_string<Args...> f, Args&&... a) { emit(Level::Error, t, f, std::forward<Args>(a)...); }
template <class... Args>
void warn(Target t, fmt::format_string<Args...> f, Args&&... a) { emit(Level::Warn, t, f, std::forward<Args>(a)...); }
template <class... Args>
void info(Target t, fmt::format_string<Args...> f, Args&&... a) { emit(Level::Info, t, f, std::forward<Args>(a)...); }
template <class... Args>
void debug(Target t, fmt::format_string<Args...> f, Args&&... a) { emit(Level::Debug, t, f, std::forward<Args>(a)...); }
template <class... Args>
void trace(Target t, fmt::format_string<Args...> f, Args&&... a) { emit(Level::Trace, t, f, std::forward<Args>(a)...); }

}  // namespace vantok::log

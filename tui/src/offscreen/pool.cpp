// The per-thread surface pool. Retained sizes come from fixed per-slot
// costs rather than the types' sizes, so the limits mean the same on every
// build.

#include <algorithm>
#include <deque>

#include "vantok/render/cell_math.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/offscreen.hpp"

namespace vantok::tui {
namespace {

constexpr std::uint64_t kCellSlotBytes = 72;
constexpr std::uint64_t kRasterSlotBytes = 64;

struct PoolEntry {
  SurfaceKey key;
  render::Buffer buffer;
};

struct SurfacePool {
  std::deque<PoolEntry> entries;
  // The sum of retained_size over the entries, to be adjusted with every insertion and removal.
  std::uint64_t bytes = 0;
};

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first detects the overflow without causing it.
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

std::uint64_t raster_slots(const render::RasterLayer& layer) { return layer.slots ? layer.slots->size() : 0; }

// Set while the thread's pool exists; trivially destructible, so it can
// still be read while thread-local objects are torn down.
thread_local bool pool_torn_down = false;

struct PoolHolder {
  BorrowCell<SurfacePool> cell;
  // From here on pool() panics instead of touching the destroyed holder.
  ~PoolHolder() { pool_torn_down = true; }
};

const BorrowCell<SurfacePool>& pool() {
  if (pool_torn_down) panic("surface pool used during thread teardown");
  thread_local PoolHolder holder;
  return holder.cell;
}

}  // namespace

std::uint64_t retained_size(const render::Buffer& buffer) {
  // Counts the current and the previous cells, as a buffer keeps both alive.
  const std::uint64_t cells = render::saturating_add(buffer.cells().size(), buffer.previous_cells().size());
  const std::uint64_t slots =
      render::saturating_add(raster_slots(buffer.raster_layer()), raster_slots(buffer.previous_raster_layer()));
  return render::saturating_add(saturating_mul(cells, kCellSlotBytes), saturating_mul(slots, kRasterSlotBytes));
}

render::Buffer acquire_surface(SurfaceKey key, std::uint16_t width, std::uint16_t height) {
  auto guard = pool().borrow_mut();
  auto& entries = guard->entries;
  auto it = std::find_if(entries.begin(), entries.end(), [&](const PoolEntry& e) {
    // Only an exact size match is reused; pooled buffers are never resized.
    return e.key == key && e.buffer.width() == width && e.buffer.height() == height;
  });
  if (it == entries.end()) {
    // The pool isn't needed any more, so the borrow ends before the new buffer is built.
    guard.release();
    render::Buffer fresh(width, height);
    fresh.reset();
    return fresh;
  }
  render::Buffer buffer = std::move(it->buffer);
  entries.erase(it);
  // Measured on the buffer after the move, since the entry no longer holds it. The minimum keeps
  // the unsigned total from wrapping.
  guard->bytes -= std::min(guard->bytes, retained_size(buffer));
  return buffer;
}

void release_surface(SurfaceKey key, render::Buffer buffer) {
  // Reset before measuring, so the size counted is that of the buffer as it is stored, and the
  // next user gets it already reset.
  buffer.reset();
  const std::uint64_t size = retained_size(buffer);
  auto guard = pool().borrow_mut();
  // A surface over the whole limit is dropped at once, without evicting others for nothing.
  if (size > kSurfacePoolBytes) return;
  auto& entries = guard->entries;
  // Evicts from the front, where the oldest releases are, until both the entry count and the byte
  // total have room for one more.
  while (!entries.empty() &&
         (entries.size() >= kSurfacePoolEntries || render::saturating_add(guard->bytes, size) > kSurfacePoolBytes)) {
    guard->bytes -= std::min(guard->bytes, retained_size(entries.front().buffer));
    entries.pop_front();
  }
  entries.push_back(PoolEntry{key, std::move(buffer)});
  guard->bytes = render::saturating_add(guard->bytes, size);
}

std::vector<PooledSurface> pooled_surfaces() {
  auto guard = pool().borrow();
  std::vector<PooledSurface> out;
  // Lists keys and sizes from oldest to newest release, without taking anything out.
  for (const PoolEntry& e : guard->entries) out.push_back({e.key, e.buffer.size()});
  return out;
}

void clear_surface_pool() {
  auto guard = pool().borrow_mut();
  guard->entries.clear();
  guard->bytes = 0;
}

}  // namespace vantok::tui

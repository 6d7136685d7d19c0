#include "vantok/render/kitty_presenter.hpp"

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include "raster/bytes.hpp"
#include "vantok/render/cell_math.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/kitty.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::render {
namespace {

// Aborts a graphics command a cut-off frame left half-written and ends the
// synchronized update that frame left open.
void append_frame_abort(std::vector<std::uint8_t>& out) {
  append_bytes(out, command::CANCEL_GRAPHICS);
  append_bytes(out, command::END_SYNCHRONIZED_UPDATE);
}

// A tile: the first fragment seen keeps the raster and settings.
struct Tile {
  KittyTileKey key;
  const RasterFragment* fragment;
};

// The cells that show one tile from one placement origin on one layer.
struct Group {
  std::size_t tile;
  std::int32_t origin_x;  // buffer cell of the fragment area's left edge
  std::int32_t origin_y;
  std::uint64_t layer;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> cells;  // (row, column)
};

struct Rectangle {
  std::uint16_t x, y, columns, rows;
};

// Consecutive columns of one row, merged downwards while equal runs follow.
std::vector<Rectangle> merge_rectangles(std::vector<std::pair<std::uint16_t, std::uint16_t>>& cells) {
  std::sort(cells.begin(), cells.end());
  std::vector<Rectangle> rects;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> last;  // (first column, length) -> rect
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t j = i + 1;
    while (j < cells.size() && cells[j].first == cells[i].first && cells[j].second == cells[j - 1].second + 1) ++j;
    const std::uint16_t row = cells[i].first;
    const std::uint16_t column = cells[i].second;
    const auto length = static_cast<std::uint16_t>(j - i);
    const auto found = last.find({column, length});
    if (found != last.end() && rects[found->second].y + rects[found->second].rows == row) {
      ++rects[found->second].rows;
    } else {
      last[{column, length}] = rects.size();
      rects.push_back({column, row, length, 1});
    }
    i = j;
  }
  return rects;
}

// The raster cells of a frame, as tiles and the cell groups that show them.
struct KittyTiling {
  std::vector<Tile> tiles;
  std::vector<Group> groups;
};

// Nothing is drawn of a frame Kitty cannot show in full.
std::expected<void, IoError> check_kitty_frame(const Buffer& buffer, bool has_raster, CellPixels cell,
                                               std::uint16_t column_origin, std::uint16_t row_origin) {
  if (buffer.raster_layer().composition) {
    return std::unexpected(IoError::unsupported("Kitty does not support this raster composition"));
  }
  if (!has_raster) return {};
  auto valid = CellPixels::resolve(cell);
  if (!valid) return std::unexpected(valid.error());
  return check_native_raster_limits(buffer, column_origin, row_origin, cell.width, cell.height);
}

// The cells of a tile along one axis: as many as keep its picture within 512
// pixels, at least one.
std::uint16_t cells_per_tile(std::uint16_t cells, std::uint64_t image) {
  return static_cast<std::uint16_t>(std::clamp<std::uint64_t>(512 * std::uint64_t{cells} / image, 1, 0xFFFF));
}

// Cuts every raster cell's picture into tiles of at most 512 pixels a side
// of the picture sent (the raster's own scale, which kitty stretches to the
// cells).
KittyTiling collect_kitty_tiles(const Buffer& buffer, CellPixels cell) {
  KittyTiling tiling;
  std::vector<Tile>& tiles = tiling.tiles;
  std::vector<Group>& groups = tiling.groups;
  std::unordered_map<KittyTileKey, std::size_t, KittyTileKeyHash> tile_index;
  std::map<std::tuple<std::size_t, std::int32_t, std::int32_t, std::uint64_t>, std::size_t> group_index;
  const auto visit = [&](std::uint16_t x, std::uint16_t y, const RasterFragment& f, std::uint64_t layer) {
    const RasterFragment::ImageSize image = f.image_size(cell.width, cell.height);
    const std::uint16_t tile_columns = cells_per_tile(f.grid_columns, image.width);
    const std::uint16_t tile_rows = cells_per_tile(f.grid_rows, image.height);
    const auto tile_column = static_cast<std::uint16_t>(f.column / tile_columns * tile_columns);
    const auto tile_row = static_cast<std::uint16_t>(f.row / tile_rows * tile_rows);
    const KittyTileKey key{RasterPlacement::of(f), tile_column, tile_row,
                           std::min<std::uint16_t>(tile_columns, f.grid_columns - tile_column),
                           std::min<std::uint16_t>(tile_rows, f.grid_rows - tile_row)};
    const auto [tile, added] = tile_index.try_emplace(key, tiles.size());
    if (added) tiles.push_back({key, &f});
    const auto group_key = std::make_tuple(tile->second, std::int32_t{x} - f.column, std::int32_t{y} - f.row, layer);
    const auto [group, new_group] = group_index.try_emplace(group_key, groups.size());
    if (new_group) groups.push_back({tile->second, std::get<1>(group_key), std::get<2>(group_key), layer, {}});
    groups[group->second].cells.emplace_back(y, x);
  };
  const RasterLayer& layer = buffer.raster_layer();
  if (layer.slots) {
    for (std::size_t i = 0; i < layer.slots->size(); ++i) {
      if ((*layer.slots)[i]) {
        visit(static_cast<std::uint16_t>(i % buffer.width()), static_cast<std::uint16_t>(i / buffer.width()),
              *(*layer.slots)[i], 0);
      }
    }
  }
  for (const auto& [index, fragments] : layer.anchors) {
    for (std::size_t n = 0; n < fragments.size(); ++n) {
      visit(static_cast<std::uint16_t>(index % buffer.width()), static_cast<std::uint16_t>(index / buffer.width()),
            fragments[n], n + 1);
    }
  }
  return tiling;
}

// What the terminal holds when the frame starts, and whether it may be used.
struct KittyHeld {
  const KittyResidentMap& resident;
  const KittyPictureMap& pictures;
  bool reuse;
};

// Where cells [first, first + count) of an area of `cells` fall in a picture
// of `image` pixels across it: every cell gets whole pixels, and neighbours
// share none.
struct ImageSpan {
  std::uint64_t start;
  std::uint64_t length;
};
ImageSpan image_span(std::uint64_t first, std::uint64_t count, std::uint64_t cells, std::uint64_t image) {
  const std::uint64_t start = first * image / cells;
  return {start, (first + count) * image / cells - start};
}

// The part of the area's picture a tile holds.
struct TileImage {
  RasterFragment::ImageSize area;
  ImageSpan x, y;
};
TileImage tile_image(const Tile& tile, CellPixels cell) {
  const RasterFragment& f = *tile.fragment;
  const RasterFragment::ImageSize area = f.image_size(cell.width, cell.height);
  return {area, image_span(tile.key.tile_column, tile.key.tile_columns, f.grid_columns, area.width),
          image_span(tile.key.tile_row, tile.key.tile_rows, f.grid_rows, area.height)};
}

// The tile's pixels, hashed for the search among the held pictures.
std::expected<KittyPicture, IoError> kitty_tile_picture(const Tile& tile, CellPixels cell) {
  const TileImage image = tile_image(tile, cell);
  KittyPicture picture{static_cast<std::uint32_t>(image.x.length), static_cast<std::uint32_t>(image.y.length), 0, {}};
  try {
    tile.fragment->write_image_rgba(image.x.start, image.y.start, image.x.length, image.y.length, image.area,
                                    cell.width, cell.height, picture.rgba);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory, "could not sample a Kitty tile"));
  }
  picture.hash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size()));
  return picture;
}

// Image ids: the id a tile had when the terminal still holds it, else the id
// of a held (or already sent) image with the same pixels, else a fresh id
// whose pixels go into the plan's `sent_pictures`.
std::expected<void, IoError> assign_kitty_image_ids(const std::vector<Tile>& tiles, CellPixels cell,
                                                    const KittyHeld& held, KittyPlan& plan) {
  std::unordered_multimap<std::size_t, std::uint32_t> by_hash;
  if (held.reuse) {
    for (const auto& [id, picture] : held.pictures) by_hash.emplace(picture.hash, id);
  }
  const auto same_picture = [&](const KittyPicture& wanted) -> std::optional<std::uint32_t> {
    const auto [first, last] = by_hash.equal_range(wanted.hash);
    for (auto it = first; it != last; ++it) {
      const auto sent = plan.sent_pictures.find(it->second);
      const KittyPicture& known = sent != plan.sent_pictures.end() ? sent->second : held.pictures.at(it->second);
      if (known.same_pixels(wanted)) return it->second;
    }
    return std::nullopt;
  };
  std::uint64_t surface_bytes = 0;
  for (const Tile& tile : tiles) {
    const KittyTileKey& key = tile.key;
    const TileImage image = tile_image(tile, cell);
    surface_bytes += image.x.length * image.y.length * 4;
    if (surface_bytes > kKittyMaxBytes) {
      return std::unexpected(IoError::unsupported("Kitty resident RGBA surfaces exceed 32 MiB"));
    }
    if (const auto kept = held.resident.find(key);
        held.reuse && kept != held.resident.end() && held.pictures.contains(kept->second)) {
      plan.next_resident.emplace(key, kept->second);
      continue;
    }
    auto picture = kitty_tile_picture(tile, cell);
    if (!picture) return std::unexpected(picture.error());
    if (const std::optional<std::uint32_t> same = same_picture(*picture)) {
      plan.next_resident.emplace(key, *same);
      continue;
    }
    auto fresh = next_kitty_image_id();
    if (!fresh) return std::unexpected(fresh.error());
    by_hash.emplace(picture->hash, *fresh);
    plan.sent_pictures.emplace(*fresh, std::move(*picture));
    plan.next_resident.emplace(key, *fresh);
  }
  return {};
}

// A placement to make: its cells, and the part of its tile's picture that
// kitty stretches over them.
struct NewPlacement {
  KittyPlacementKey key;
  std::uint32_t x, y, width, height;  // picture pixels
};

// Each group's cells as rectangles: the placements the terminal has already
// keep their numbers in `next_placements`, the others are returned.

std::vector<NewPlacement> place_kitty_groups(KittyTiling& tiling, CellPixels cell, std::uint16_t column_origin,
                                             std::uint16_t row_origin, const KittyResidentMap& next_resident,
                                             const KittyPlacementMap& previous_placements,
                                             KittyPlacementMap& next_placements) {
  std::vector<NewPlacement> new_placements;
  for (Group& group : tiling.groups) {
    const KittyTileKey& key = tiling.tiles[group.tile].key;
    const TileImage image = tile_image(tiling.tiles[group.tile], cell);
    const std::uint16_t grid_columns = tiling.tiles[group.tile].fragment->grid_columns;
    const std::uint16_t grid_rows = tiling.tiles[group.tile].fragment->grid_rows;
    const auto id_entry = next_resident.find(key);
    if (id_entry == next_resident.end()) panic("no entry found for key");
    for (const Rectangle& rect : merge_rectangles(group.cells)) {
      const KittyPlacementKey placement{
          static_cast<std::uint16_t>(column_origin + rect.x),
          static_cast<std::uint16_t>(row_origin + rect.y),
          rect.columns,
          rect.rows,
          group.layer,
          id_entry->second,
          static_cast<std::uint16_t>(rect.x - (group.origin_x + key.tile_column)),
          static_cast<std::uint16_t>(rect.y - (group.origin_y + key.tile_row))};
      if (const auto kept = previous_placements.find(placement); kept != previous_placements.end()) {
        next_placements.emplace(placement, kept->second);
      } else {
        const ImageSpan x = image_span(std::uint64_t{key.tile_column} + placement.source_column, rect.columns,
                                       grid_columns, image.area.width);
        const ImageSpan y = image_span(std::uint64_t{key.tile_row} + placement.source_row, rect.rows, grid_rows,
                                       image.area.height);
        new_placements.push_back({placement, static_cast<std::uint32_t>(x.start - image.x.start),
                                  static_cast<std::uint32_t>(y.start - image.y.start),
                                  static_cast<std::uint32_t>(x.length), static_cast<std::uint32_t>(y.length)});
      }
    }
  }
  return new_placements;
}

// What the frame removes: images no tile keeps, and placements gone from
// the images that stay (deleting an image deletes its placements).
struct KittyDeletions {
  std::vector<std::uint32_t> images;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placements;  // (image id, placement number)
};

// The image ids the frame shows.
std::unordered_set<std::uint32_t> kitty_shown_ids(const KittyResidentMap& resident) {
  std::unordered_set<std::uint32_t> ids;
  for (const auto& [key, id] : resident) ids.insert(id);
  return ids;
}

KittyDeletions find_kitty_deletions(const KittyResidentMap& previous_resident,
                                    const KittyPlacementMap& previous_placements, const KittyPlan& plan) {
  KittyDeletions deletions;
  const std::unordered_set<std::uint32_t> kept = kitty_shown_ids(plan.next_resident);
  std::unordered_set<std::uint32_t> gone;
  for (const auto& [key, id] : previous_resident) {
    if (!kept.contains(id) && gone.insert(id).second) deletions.images.push_back(id);
  }
  std::sort(deletions.images.begin(), deletions.images.end());
  for (const auto& [key, number] : previous_placements) {
    if (kept.contains(key.image_id) && !plan.next_placements.contains(key)) {
      deletions.placements.emplace_back(key.image_id, number);
    }
  }
  return deletions;
}

// Transmits the pixels of every image the frame adds, packed: a turning
// plot's 300 KB of RGBA takes 10 to 20 KB on the wire, a flat picture less.
std::expected<void, IoError> write_kitty_uploads(const KittyPictureMap& pictures, std::vector<std::uint8_t>& output) {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, picture] : pictures) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (const std::uint32_t id : ids) {
    const KittyPicture& picture = pictures.at(id);
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
      return std::unexpected(IoError::unsupported("Kitty tile exceeds 65535 pixels a side"));
    }
    if (auto sent = write_kitty_compressed_image(output, id, static_cast<std::uint16_t>(picture.width),
                                                 static_cast<std::uint16_t>(picture.height), picture.rgba, "");
        !sent) {
      return std::unexpected(sent.error());
    }
  }
  return {};
}

// Places the new rectangles, each under the first number its image does not
// use yet, and records them in the plan.
void write_kitty_placements(const std::vector<NewPlacement>& new_placements,
                            const KittyPlacementMap& previous_placements, bool inline_mode,
                            std::uint16_t viewport_rows, KittyPlan& plan) {
  if (new_placements.empty()) return;
  if (!inline_mode) append_bytes(plan.output, command::SAVE_CURSOR);
  // Placement numbers start at 1: the protocol reads 0 as "no placement",
  // and deleting placement 0 would delete every placement of the image.
  std::set<std::pair<std::uint32_t, std::uint32_t>> in_use;
  for (const auto& [key, number] : previous_placements) in_use.emplace(key.image_id, number);
  for (const auto& [key, number] : plan.next_placements) in_use.emplace(key.image_id, number);
  for (const auto& [placement, x, y, width, height] : new_placements) {
    std::uint32_t number = 1;
    while (in_use.contains({placement.image_id, number})) ++number;
    in_use.emplace(placement.image_id, number);
    if (inline_mode) {
      std::string moves;
      command::restore_to_line(moves, cells::sub(viewport_rows, 1), placement.screen_row);
      append_bytes(plan.output, moves);
      append_format(plan.output, "\x1b[{}G", std::uint32_t{placement.screen_column} + 1);
    } else {
      append_format(plan.output, "\x1b[{};{}H", std::uint32_t{placement.screen_row} + 1,
                    std::uint32_t{placement.screen_column} + 1);
    }
    append_kitty_frame_placement(plan.output, {placement.image_id, number, x, y, width, height, placement.columns,
                                               placement.rows, placement.layer + 1});
    plan.next_placements.emplace(placement, number);
  }
  append_bytes(plan.output, command::RESTORE_CURSOR);
}

}  // namespace

std::size_t KittyTileKeyHash::operator()(const KittyTileKey& k) const {
  std::size_t seed = 0;
  hash_combine(seed, k.placement);
  hash_combine(seed, (std::uint64_t{k.tile_column} << 48) | (std::uint64_t{k.tile_row} << 32) |
                         (std::uint64_t{k.tile_columns} << 16) | k.tile_rows);
  return seed;
}

std::size_t KittyPlacementKeyHash::operator()(const KittyPlacementKey& k) const {
  std::size_t seed = 0;
  hash_combine(seed, (std::uint64_t{k.screen_column} << 48) | (std::uint64_t{k.screen_row} << 32) |
                         (std::uint64_t{k.columns} << 16) | k.rows);
  hash_combine(seed, k.layer);
  hash_combine(seed, (std::uint64_t{k.image_id} << 32) | (std::uint64_t{k.source_column} << 16) | k.source_row);
  return seed;
}

std::expected<KittyPlan, IoError> KittyPresenter::prepare(const Buffer& buffer, CellPixels cell,
                                                          std::uint16_t column_origin, std::uint16_t row_origin,
                                                          bool inline_mode, std::uint16_t viewport_rows) const {
  KittyPlan plan;
  plan.has_raster = buffer.has_raster_content();
  if (auto checked = check_kitty_frame(buffer, plan.has_raster, cell, column_origin, row_origin); !checked) {
    return std::unexpected(checked.error());
  }

  // After a cut-off frame nothing on the terminal is known for sure.
  // Without a previous frame the screen was cleared or resized, and the
  // terminal may have dropped the images with it: every tile is sent again.
  static const KittyResidentMap kNoResident;
  static const KittyPlacementMap kNoPlacements;
  static const KittyPictureMap kNoPictures;
  const KittyResidentMap& previous_resident = in_flight_ ? kNoResident : resident_;
  const KittyPlacementMap& previous_placements = in_flight_ ? kNoPlacements : placements_;
  const KittyHeld held{previous_resident, in_flight_ ? kNoPictures : pictures_,
                       !in_flight_ && buffer.has_previous_frame()};

  KittyTiling tiling = collect_kitty_tiles(buffer, cell);
  if (auto assigned = assign_kitty_image_ids(tiling.tiles, cell, held, plan); !assigned) {
    return std::unexpected(assigned.error());
  }
  const std::vector<NewPlacement> new_placements = place_kitty_groups(
      tiling, cell, column_origin, row_origin, plan.next_resident, previous_placements, plan.next_placements);
  const KittyDeletions deletions = find_kitty_deletions(previous_resident, previous_placements, plan);

  if (auto sent = write_kitty_uploads(plan.sent_pictures, plan.output); !sent) {
    return std::unexpected(sent.error());
  }
  write_kitty_placements(new_placements, previous_placements, inline_mode, viewport_rows, plan);
  for (const auto& [id, number] : deletions.placements) append_kitty_delete_placement(plan.output, id, number);
  for (const std::uint32_t id : deletions.images) append_kitty_delete_image(plan.output, id);
  if (plan.output.size() > kKittyMaxBytes) {
    return std::unexpected(IoError::unsupported("Kitty frame exceeds 32 MiB"));
  }
  plan.raster_active = plan.has_raster || in_flight_.has_value() || !resident_.empty();
  return plan;
}

void KittyPresenter::begin_write(const KittyPlan& plan) {
  if (resident_.empty() && plan.next_resident.empty()) return;
  std::unordered_set<std::uint32_t> ids;
  for (const auto& [key, id] : resident_) ids.insert(id);
  for (const auto& [key, id] : plan.next_resident) ids.insert(id);
  in_flight_ = std::move(ids);
}

void KittyPresenter::commit(KittyPlan plan) {
  resident_ = std::move(plan.next_resident);
  placements_ = std::move(plan.next_placements);
  // The pixels of the images kept, from before or sent with this frame.
  KittyPictureMap pictures = std::move(plan.sent_pictures);
  for (const std::uint32_t id : kitty_shown_ids(resident_)) {
    if (const auto held = pictures_.find(id); held != pictures_.end()) pictures.try_emplace(id, std::move(held->second));
  }
  pictures_ = std::move(pictures);
  in_flight_.reset();
}

void KittyPresenter::reset() {
  resident_ = {};
  placements_ = {};
  pictures_ = {};
}

// The ids a clear deletes; after a cut-off frame the output first aborts the
// half-written command and ends a hanging synchronized update.
std::vector<std::uint32_t> KittyPresenter::ids_to_clear() {
  if (!in_flight_) {
    std::unordered_set<std::uint32_t> ids;
    for (const auto& [key, id] : resident_) ids.insert(id);
    in_flight_ = std::move(ids);
  }
  std::vector<std::uint32_t> ids(in_flight_->begin(), in_flight_->end());
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::expected<void, IoError> KittyPresenter::clear(const ByteSink& sink) {
  if (has_nothing_to_clear()) return {};
  std::vector<std::uint8_t> bytes;
  if (in_flight_) {
    append_frame_abort(bytes);
    if (auto written = sink.write(bytes); !written) return written;
  }
  for (const std::uint32_t id : ids_to_clear()) {
    bytes.clear();
    append_kitty_delete_image(bytes, id);
    if (auto written = sink.write(bytes); !written) return written;
  }
  if (auto flushed = sink.flush(); !flushed) return flushed;
  reset();
  in_flight_.reset();
  return {};
}

void KittyPresenter::clear(std::vector<std::uint8_t>& out) {
  if (has_nothing_to_clear()) return;
  if (in_flight_) append_frame_abort(out);
  for (const std::uint32_t id : ids_to_clear()) append_kitty_delete_image(out, id);
  reset();
  in_flight_.reset();
}

}  // namespace vantok::render

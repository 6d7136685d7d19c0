#include "wavelorn_pet/pet_run.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "vantok/overlay/overlay_session.hpp"
#include "common/environment.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "wavelorn_pet/overlay_setup.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/pet/pet.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::chrono::milliseconds kProbeTimeout{500};

// A test seam: tests set VANTOK_TEST_GLYPH_FONT to read another file in
// place of the system font, to show that a missing or malformed font stops
// the pet before its command starts.
std::string glyph_font_path() {
  return ProcessEnvironment().text("VANTOK_TEST_GLYPH_FONT").value_or(std::string(kGlyphFontPath));
}

// What only the Kitty path draws with: the three images and the glyph font.
struct KittyKit {
  std::optional<PetKittyImages> images;
  std::shared_ptr<const GlyphFont> font;
};

std::expected<KittyKit, Error> load_kitty_kit() {
  auto images = PetKittyImages::create();
  if (!images) return std::unexpected(std::move(images.error()));
  auto font = GlyphFont::load(glyph_font_path());
  if (!font) return std::unexpected(Error::message(std::move(font.error())));
  return KittyKit{std::move(*images), std::make_shared<const GlyphFont>(std::move(*font))};
}

}  // namespace

std::expected<std::uint32_t, Error> run_pet_session(const Options& options, FeatureSet features, bool chinese,
                                                    Pack pack) {
  // The Kitty kit loads while the terminal's answers travel: on a far
  // terminal the first frame comes a round trip after the start, not that
  // plus the font. Unused on a Sixel terminal, it is dropped at the end.
  std::future<std::expected<KittyKit, Error>> loading;
  if (options.backend != render::RasterBackend::Sixel) loading = std::async(std::launch::async, load_kitty_kit);
  // How the terminal lays out emoji is asked in the same exchange; the
  // session takes the answer.
  auto support = render::RasterCapabilities::probe(options.backend, std::nullopt, kProbeTimeout,
                                                   render::StartQueries{.cluster_widths = true, .modes = overlay::kAskedModes});
  if (!support) return std::unexpected(probe_failure(support.error(), chinese));
  std::expected<KittyKit, Error> kit = KittyKit{};
  if (support->kind == render::RasterSupport::Kind::Kitty) kit = loading.get();
  if (!kit) return std::unexpected(std::move(kit.error()));

  overlay::OverlayOptions overlay_options = pet_overlay_options(options, features, *support);
  overlay_options.learn_cluster_widths = true;
  overlay_options.learn_settings = true;
  const auto shared_pack = std::make_shared<const Pack>(std::move(pack));
  // The pet starts on the session's clock.
  const auto now = overlay_options.clock->now();
  Pet pet = Pet::create(*shared_pack, std::move(features), chinese, std::move(kit->images), std::move(kit->font), now);
  PetSessionState state = PetSessionState::create(std::move(pet), shared_pack, !options.command.empty(),
                                                  options.no_restore, now);
  state.clock = overlay_options.clock;
  PetSession session(state);
  auto code = overlay::OverlaySession::run(std::move(overlay_options), session);
  if (!code) return std::unexpected(std::move(code.error()));
  return options.command.empty() ? 0 : *code;
}

}  // namespace vantok::playground::wavelorn_pet

// The SVG writer's text escaping on any bytes: the result is valid UTF-8 of
// characters XML allows, with markup characters only as entities.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "common/output_file.hpp"
#include "vantok/render/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string out;
  vantok::playground::append_xml_text(out, std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(vantok::render::text::is_valid_utf8(out));
  const std::string_view view(out);
  for (std::size_t i = 0; i < view.size();) {
    const auto [c, n] = vantok::render::text::decode(view.substr(i));
    FUZZ_CHECK(vantok::playground::xml_allowed(c) && c != '<' && c != '>' && c != '\n');
    if (c == '&') {
      const std::string_view rest = view.substr(i);
      FUZZ_CHECK(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"));
    }
    i += n;
  }
  return 0;
}

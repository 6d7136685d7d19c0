/*
 * Works out which terminal settings a child's escape, CSI and OSC sequences may have changed. A
 * sequence is opened by begin, fed by collect or put, and closed by dispatch or finish, which
 * record its effect and return to Ground. CSI bytes wait unparsed in kept_, so a short sequence
 * that cannot matter is never parsed.
 */
#include "vantok/overlay/reader_settings.hpp"

namespace vantok::overlay {

void ReaderSettings::begin(ReaderState s) {
  open_ = s == ReaderState::Escape || s == ReaderState::Csi || s == ReaderState::Osc ? s : ReaderState::Ground;
  if (s == ReaderState::Escape) intermediate_ = 0;
  if (s == ReaderState::Csi) {
    kept_length_ = 0;
    reading_ = false;
  }
  if (s == ReaderState::Osc) osc_.clear();
}

void ReaderSettings::collect(unsigned char b) {
  if (open_ == ReaderState::Csi) {
    if (reading_) return params_.push(b);
    if (kept_length_ < kKept) {
      kept_[kept_length_++] = b;
      return;
    }
    // The buffer is full: the kept bytes are replayed first, in order, and later ones go straight
    // to params_.
    read_kept();
    reading_ = true;
    return params_.push(b);
  }
  // An escape sequence's intermediates: 0xFF after two.
  intermediate_ = intermediate_ == 0 ? b : 0xFF;
}

void ReaderSettings::dispatch(unsigned char b) {
  if (open_ == ReaderState::Csi) {
    // The marker is read without parsing: "?25" gives '?', while "25" starts with '2', outside '<'
    // to '?', and gives 0.
    const unsigned char first = reading_ ? params_.marker() : kept_length_ > 0 ? kept_[0] : 0;
    const unsigned char marker = first >= '<' && first <= '?' ? first : 0;
    if (SettingsSeen::may_act(static_cast<char>(b), marker)) {
      if (!reading_) read_kept();
      params_.finish();
      act([&] { seen_.csi(params_, static_cast<char>(b)); });
    }
  } else if (SettingsSeen::escape_may_act(intermediate_, b)) {
    act([&] { seen_.escape(intermediate_, b); });
  }
  open_ = ReaderState::Ground;
}

void ReaderSettings::put(std::string_view text) {
  if (open_ != ReaderState::Osc) return;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // A control is dropped; the rest of UTF-8 is no part of a number or a
    // colour that counts.
    if (b >= 0x80) {
      osc_.push_beyond_ascii();
    } else if (b >= 0x20) {
      osc_.push(b);
    }
  }
}

void ReaderSettings::finish() {
  if (open_ == ReaderState::Osc) act([&] { seen_.changed |= osc_.finish(); });
  open_ = ReaderState::Ground;
}

void ReaderSettings::read_kept() {
  params_.clear();
  for (std::size_t i = 0; i < kept_length_; ++i) params_.push(kept_[i]);
}

ChildSettingBits ReaderSettings::at_end() const {
  if (open_ != ReaderState::Osc) return {};
  // Finishing a copy leaves osc_ as it was, so the open sequence can still go on.
  OscColourReader open = osc_;
  return open.finish();
}

}  // namespace vantok::overlay

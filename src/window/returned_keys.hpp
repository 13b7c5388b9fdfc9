// Key presses the engine gives back. A key press the page did not take (no
// handler called preventDefault) comes back from the engine once the web
// process has answered: the very same event, dispatched again from the top of
// the window, so the window's own shortcuts and the view's bindings may run.
// That second pass is no new press: it must not count as a person's action,
// and it belongs to the view, which expects to see it once more. When the
// keyboard left the view between the press and the engine's answer (F6 pressed
// while the page was busy), the window would hand it to the widget that has the
// focus now, and the view would let the next key it gets pass the page by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sanvir {

// What tells one key press from another: the display's time stamp with the key
// and its modifiers. A repeat of a held key has its own time.
struct KeyStamp {
  std::uint32_t time = 0;
  std::uint32_t keyval = 0;
  std::uint16_t keycode = 0;
  std::uint32_t modifiers = 0;
  bool operator==(const KeyStamp&) const = default;
};

class ReturnedKeys {
 public:
  // A key press went to the view (the engine may give it back).
  void given(const KeyStamp& key) noexcept;
  // Whether `key` is one given to the view, coming back: each comes back at
  // most once, so a match is forgotten.
  bool take_returned(const KeyStamp& key) noexcept;

 private:
  // The engine answers each press before the next, and several may be waiting
  // while the page is busy; older ones were answered long ago or never will be
  // (a press the input method took).
  static constexpr std::size_t kKept = 16;
  std::array<std::optional<KeyStamp>, kKept> waiting_{};  // none once come back
  std::size_t next_ = 0;
};

}  // namespace sanvir

// The calls into web/page.js. Each is a line or two: the page's side of
// every call lives there, in Module.zepraPage.
#include "hosts/web/browser_page.hpp"

#include <emscripten.h>

#include <algorithm>
#include <string>

namespace {

// clang-format off
EM_JS(double, zepra_page_now_ms, (), { return performance.now(); });
// The one call here that waits: the C++ stack is suspended until the page's promise settles, and
// meanwhile the browser runs its own events, so keys and requests can join the queues during a
// sleep. The other calls return at once.
EM_ASYNC_JS(void, zepra_page_sleep_ms, (double ms), { await Module.zepraPage.sleep(ms); });
// Looks at the oldest key without removing it. The pointers are byte addresses, so >> 2 turns them
// into indexes of 32-bit HEAP32 elements. Sizes count UTF-8 bytes plus the terminator: "ArrowUp"
// gives 8. The result is the key's flags, or -1 when the queue is empty, so flags must not be
// negative.
EM_JS(int, zepra_page_key_sizes, (int* key_bytes, int* code_bytes), {
  const event = Module.zepraPage.keys[0];
  if (!event) return -1;
  HEAP32[key_bytes >> 2] = lengthBytesUTF8(event.key) + 1;
  HEAP32[code_bytes >> 2] = lengthBytesUTF8(event.code) + 1;
  return event.flags;
});
// Removes the key that zepra_page_key_sizes measured. The queue must not be empty, and nothing may
// take a key between the two calls, or the buffers would be sized for another event.
EM_JS(void, zepra_page_take_key, (char* key, int key_size, char* code, int code_size), {
  const event = Module.zepraPage.keys.shift();
  stringToUTF8(event.key, key, key_size);
  stringToUTF8(event.code, code, code_size);
});
// A request's text is a file's bytes as they stand (a Uint8Array: a NUL
// among them is the file's, not an end), or a string taken as UTF-8.
EM_JS(int, zepra_page_request_sizes, (int* name_bytes, int* text_bytes), {
  const request = Module.zepraPage.requests[0];
  if (!request) return -1;
  HEAP32[name_bytes >> 2] = lengthBytesUTF8(request.name) + 1;
  HEAP32[text_bytes >> 2] =
      request.text instanceof Uint8Array ? request.text.length : lengthBytesUTF8(request.text);
  return request.kind;
});
EM_JS(void, zepra_page_take_request, (char* name, int name_size, char* text, int text_size), {
  const request = Module.zepraPage.requests.shift();
  stringToUTF8(request.name, name, name_size);
  if (request.text instanceof Uint8Array) {
    // Raw bytes go in with no terminator; the caller goes by the length reported earlier.
    HEAPU8.set(request.text, text);
  } else {
    // text_size leaves out the terminator, but stringToUTF8 counts it in its limit. For "abc" the
    // size is 3 and the limit 4; a limit of 3 would cut the text to "ab".
    stringToUTF8(request.text, text, text_size + 1);
  }
});
// The page gets a view of WebAssembly memory, not a copy. It covers the host's one conversion
// buffer, which the next conversion overwrites.
EM_JS(void, zepra_page_show, (const std::uint8_t* rgba, int x, int y, int width, int height, int screen_width, int screen_height), {
  Module.zepraPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), x, y, width, height, screen_width, screen_height);
});
EM_JS(void, zepra_page_set_note, (const char* text, const std::uint8_t* rgba, int width, int height), {
  Module.zepraPage.setNote(UTF8ToString(text), HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, zepra_page_set_status, (const char* text), { Module.zepraPage.setStatus(UTF8ToString(text)); });
EM_JS(double, zepra_page_sound_now_s, (), { return Module.zepraPage.soundNow(); });
EM_JS(void, zepra_page_play_tone, (double sequence, double start_s, double end_s, double frequency_hz), {
  Module.zepraPage.playTone(sequence, start_s, end_s, frequency_hz);
});
// The name is read up to its terminator, but the text is read for at most `length` bytes, so it
// needs no terminator; a NUL inside it would end it early.
EM_JS(void, zepra_page_offer_file, (const char* name, const char* text, int length), {
  Module.zepraPage.offerFile(UTF8ToString(name), UTF8ToString(text, length));
});
EM_JS(void, zepra_page_offer_link, (const char* name, const char* text, int length), {
  Module.zepraPage.offerLink(UTF8ToString(name), UTF8ToString(text, length));
});
// >> 3 turns the byte address into an index of 8-byte doubles: address 4096 with a count of 3
// covers elements 512 to 514. Array.from copies them, so the page's list outlives the caller's
// vector.
EM_JS(void, zepra_page_set_timeline, (const double* rounds, int count, double place, const char* text), {
  Module.zepraPage.setTimeline(Array.from(HEAPF64.subarray(rounds >> 3, (rounds >> 3) + count)), place, UTF8ToString(text));
});
EM_JS(void, zepra_page_append_trace, (const char* text, int length), {
  Module.zepraPage.appendTrace(UTF8ToString(text, length));
});
EM_JS(void, zepra_page_game_over, (const char* message), { Module.zepraPage.gameOver(UTF8ToString(message)); });
EM_JS(int, zepra_page_pace_percent, (), { return Module.zepraPage.pacePercent(); });
EM_JS(int, zepra_page_wants_trace, (), { return Module.zepraPage.wantsTrace() ? 1 : 0; });
// 0 none, 1 or 2 that cycle, 3 both.
EM_JS(int, zepra_page_computer_cycles, (), { return Module.zepraPage.computerCycles(); });
// 0 normal, 1 easy, 2 hard.
EM_JS(int, zepra_page_computer_level, (), { return Module.zepraPage.computerLevel(); });
EM_JS(int, zepra_page_touch, (), { return document.body.classList.contains("touch"); });
EM_JS(void, zepra_page_menu_opened, (int open), { Module.zepraPage.menuOpened(open !== 0); });
// A stored text is taken in two steps, as a key is: its size, then its bytes.
EM_JS(int, zepra_page_stored_size, (const char* name), {
  Module.zepraPage.fetched = Module.zepraPage.stored(UTF8ToString(name));
  return lengthBytesUTF8(Module.zepraPage.fetched) + 1;
});
// Hands over what the last size call left in `fetched`, then empties it. Stored texts and the
// relay address share that one slot, so each size call must be followed by its take before another
// size call is made.
EM_JS(void, zepra_page_stored_take, (char* text, int size), {
  stringToUTF8(Module.zepraPage.fetched, text, size);
  Module.zepraPage.fetched = "";
});
EM_JS(int, zepra_page_store, (const char* name, const char* text, int length), {
  return Module.zepraPage.store(UTF8ToString(name), UTF8ToString(text, length)) ? 1 : 0;
});
EM_JS(void, zepra_page_use_settings, (int sound, int square), {
  Module.zepraPage.useSettings(sound !== 0, square !== 0);
});
EM_JS(void, zepra_page_open_address, (const char* query), { Module.zepraPage.openAddress(UTF8ToString(query)); });
EM_JS(int, zepra_page_relay_size, (), {
  Module.zepraPage.fetched = Module.zepraPage.relayUrl();
  return lengthBytesUTF8(Module.zepraPage.fetched) + 1;
});
// clang-format on

// The flags of a key event, as page.js packs them.
enum KeyFlag : int {
  kCtrl = 1,
  kAlt = 2,
  kShift = 4,
  kMeta = 8,
  kRepeat = 16,
  // Each lock has two bits, because the page may not know its state: the On bit means something
  // only when the Known bit is set.
  kCapsKnown = 32,
  kCapsOn = 64,
  kNumKnown = 128,
  kNumOn = 256,
};

// A string_view need not end in a NUL, while the page reads names and messages up to one. The copy
// is a temporary that lives to the end of the calling statement, so its c_str() is good for that
// one call only.
std::string terminated(std::string_view text) {
  return std::string(text);
}

}  // namespace

namespace hosts::web {

// Milliseconds with a fraction become whole nanoseconds: 1.5 ms gives 1,500,000. What is left
// below a nanosecond is cut off.
std::int64_t BrowserPage::now_ns() {
  return static_cast<std::int64_t>(zepra_page_now_ms() * 1'000'000.0);
}

void BrowserPage::sleep(std::int64_t ns) {
  zepra_page_sleep_ms(static_cast<double>(ns) / 1'000'000.0);
}

// Takes a key in two steps: the first call gives the flags and buffer sizes, the second fills the
// buffers and removes the event. There is no sleep between them, so the same event is at the front
// for both.
std::optional<PageKey> BrowserPage::next_key() {
  int key_bytes = 0;
  int code_bytes = 0;
  const int flags = zepra_page_key_sizes(&key_bytes, &code_bytes);
  if (flags < 0) return std::nullopt;
  std::string key(static_cast<std::size_t>(key_bytes), '\0');
  std::string code(static_cast<std::size_t>(code_bytes), '\0');
  zepra_page_take_key(key.data(), key_bytes, code.data(), code_bytes);
  // Drops the terminator, which the size included: "a" arrives as two bytes and is cut to one.
  key.resize(key.find('\0'));
  code.resize(code.find('\0'));
  PageKey event;
  event.key = std::move(key);
  event.code = std::move(code);
  event.ctrl = (flags & kCtrl) != 0;
  event.alt = (flags & kAlt) != 0;
  event.shift = (flags & kShift) != 0;
  event.meta = (flags & kMeta) != 0;
  event.repeat = (flags & kRepeat) != 0;
  // A lock the page knows nothing of is left unset instead of being reported as off. Flags of 33
  // (1 + 32) mean Ctrl held and Caps Lock known to be off.
  if ((flags & kCapsKnown) != 0) event.caps_lock = (flags & kCapsOn) != 0;
  if ((flags & kNumKnown) != 0) event.num_lock = (flags & kNumOn) != 0;
  return event;
}

std::optional<PageRequest> BrowserPage::next_request() {
  int name_bytes = 0;
  int text_bytes = 0;
  const int kind = zepra_page_request_sizes(&name_bytes, &text_bytes);
  if (kind < 0) return std::nullopt;
  std::string name(static_cast<std::size_t>(name_bytes), '\0');
  // One byte more for the terminator a string's copy writes; the text is
  // then exactly text_bytes long, NULs and all.
  std::string text(static_cast<std::size_t>(text_bytes) + 1, '\0');
  zepra_page_take_request(name.data(), name_bytes, text.data(), text_bytes);
  // The name ends at its first NUL, but the text is cut by count, because a file's bytes may
  // contain NULs of their own.
  name.resize(name.find('\0'));
  text.resize(static_cast<std::size_t>(text_bytes));
  PageRequest request;
  switch (kind) {
    case 1:
      request.kind = PageRequest::Kind::Replay;
      break;
    case 2:
      request.kind = PageRequest::Kind::PlayAgain;
      break;
    case 3:
      request.kind = PageRequest::Kind::Share;
      break;
    case 4:
      request.kind = PageRequest::Kind::Seek;
      break;
    case 5:
      request.kind = PageRequest::Kind::OpenMenu;
      break;
    case 6:
      request.kind = PageRequest::Kind::MenuPoint;
      break;
    case 7:
      request.kind = PageRequest::Kind::MenuPick;
      break;
    case 8:
      request.kind = PageRequest::Kind::PadButton;
      break;
    // Code 0, and any other code without a case above, asks for the recording to be saved. The
    // numbers must agree with those the page puts in `kind`.
    default:
      request.kind = PageRequest::Kind::SaveRecording;
      break;
  }
  request.name = std::move(name);
  request.text = std::move(text);
  return request;
}

// Converts a rectangle, which must lie within the frame, into the shared rgba_ buffer. The pointer
// returned holds only until the next call, since both show and set_note fill the same buffer.
const std::uint8_t* BrowserPage::rgba_of(const common::RgbFrame& frame, int x, int y, int width,
                                         int height) {
  rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::size_t at = 0;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      // The index steps by the whole frame's width, not the rectangle's. A pixel holds red in bits
      // 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x112233 becomes the bytes 11 22 33 FF. Its
      // top byte is ignored and alpha is always opaque.
      const std::uint32_t pixel =
          frame.pixels[static_cast<std::size_t>(row) * frame.width + column];
      rgba_[at++] = static_cast<std::uint8_t>(pixel >> 16);
      rgba_[at++] = static_cast<std::uint8_t>(pixel >> 8);
      rgba_[at++] = static_cast<std::uint8_t>(pixel);
      rgba_[at++] = 0xFF;
    }
  }
  return rgba_.data();
}

void BrowserPage::show(const common::RgbFrame& frame) {
  // Pixels can be compared one for one only between pictures of equal size; after a change of size
  // the whole frame is sent.
  const bool same_size = shown_.width == frame.width && shown_.height == frame.height;
  int left = 0;
  int top = 0;
  int right = frame.width - 1;
  int bottom = frame.height - 1;
  if (same_size) {
    // The smallest rectangle that holds every changed pixel. Most rows of
    // a picture in play are as they were: a whole-row comparison passes
    // them quickly, and only changed rows are searched pixel by pixel.
    left = frame.width;
    // The bounds start inside out, so the first changed row sets them all through min and max, and
    // a `right` still at -1 afterwards means that nothing changed.
    top = frame.height;
    right = -1;
    bottom = -1;
    const auto width = static_cast<std::size_t>(frame.width);
    for (int row = 0; row < frame.height; ++row) {
      const std::uint32_t* now = frame.pixels.data() + static_cast<std::size_t>(row) * width;
      const std::uint32_t* before = shown_.pixels.data() + static_cast<std::size_t>(row) * width;
      if (std::equal(now, now + width, before)) continue;
      // The row is known to differ somewhere, so both searches stop at a changed pixel and need no
      // bounds check.
      int first = 0;
      while (now[first] == before[first]) ++first;
      int last = frame.width - 1;
      while (now[last] == before[last]) --last;
      left = std::min(left, first);
      right = std::max(right, last);
      top = std::min(top, row);
      // Rows are visited from the top down, so the latest changed row is the lowest.
      bottom = row;
    }
    if (right < 0) return;
  }
  // Both edges are inclusive, hence the + 1: changes spanning columns 3 to 9 and rows 5 to 7 give
  // a rectangle 7 wide and 3 high.
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  zepra_page_show(rgba_of(frame, left, top, width, height), left, top, width, height, frame.width,
                  frame.height);
  if (same_size) {
    // Only the rows that changed need keeping.
    const auto from = static_cast<std::ptrdiff_t>(top) * frame.width;
    // One past the last changed row. With a width of 320 and rows 5 to 7, pixels 1600 up to but
    // not including 2560 are copied. Pixels outside the rectangle in those rows are equal already,
    // so copying whole rows is correct.
    const auto to = static_cast<std::ptrdiff_t>(bottom + 1) * frame.width;
    std::copy(frame.pixels.begin() + from, frame.pixels.begin() + to, shown_.pixels.begin() + from);
  } else {
    // Takes over the new size along with the pixels, so the next frame of this size can be
    // compared.
    shown_ = frame;
  }
}

// Reuses the conversion buffer but leaves shown_ alone, so a note does not disturb the comparison
// show makes for the game's picture.
void BrowserPage::set_note(std::string_view text, const common::RgbFrame& pixels) {
  zepra_page_set_note(terminated(text).c_str(), rgba_of(pixels, 0, 0, pixels.width, pixels.height),
                      pixels.width, pixels.height);
}

void BrowserPage::set_status(std::string_view text) {
  zepra_page_set_status(terminated(text).c_str());
}

// A negative time is the page's way of saying that it has no sound clock to give.
std::optional<double> BrowserPage::sound_now_s() {
  const double now = zepra_page_sound_now_s();
  if (now < 0) return std::nullopt;
  return now;
}

// The sequence number crosses as a double, which holds whole numbers exactly up to 2^53.
void BrowserPage::play_tone(std::uint64_t sequence, double start_s, double end_s,
                            double frequency_hz) {
  zepra_page_play_tone(static_cast<double>(sequence), start_s, end_s, frequency_hz);
}

void BrowserPage::offer_file(std::string_view name, std::string_view text) {
  zepra_page_offer_file(terminated(name).c_str(), text.data(), static_cast<int>(text.size()));
}

void BrowserPage::set_timeline(const std::vector<double>& round_starts, double place,
                               std::string_view place_text) {
  zepra_page_set_timeline(round_starts.data(), static_cast<int>(round_starts.size()), place,
                          terminated(place_text).c_str());
}

void BrowserPage::offer_link(std::string_view name, std::string_view text) {
  zepra_page_offer_link(terminated(name).c_str(), text.data(), static_cast<int>(text.size()));
}

void BrowserPage::append_trace(std::string_view text) {
  zepra_page_append_trace(text.data(), static_cast<int>(text.size()));
}

void BrowserPage::game_over(std::string_view message) {
  zepra_page_game_over(terminated(message).c_str());
}

int BrowserPage::pace_percent() {
  return zepra_page_pace_percent();
}

bool BrowserPage::wants_trace() {
  return zepra_page_wants_trace() != 0;
}

// The page's code 0, like any code without a case, gives the empty string, meaning that no
// computer was asked for.
std::string BrowserPage::computer_cycles() {
  switch (zepra_page_computer_cycles()) {
    case 1:
      return "1";
    case 2:
      return "2";
    case 3:
      return "both";
    default:
      return {};
  }
}

bool BrowserPage::touch_screen() {
  return zepra_page_touch() != 0;
}

std::string BrowserPage::computer_level() {
  switch (zepra_page_computer_level()) {
    case 1:
      return "easy";
    case 2:
      return "hard";
    default:
      return "normal";
  }
}

void BrowserPage::menu_opened(bool open) {
  zepra_page_menu_opened(open ? 1 : 0);
}

namespace {

// The text fetched into the page's hand by a *_size call.
std::string fetched_text(int size) {
  // The size includes the terminator, so even an empty text has a size of 1 and the search below
  // finds a NUL.
  std::string text(static_cast<std::size_t>(size), '\0');
  zepra_page_stored_take(text.data(), size);
  text.resize(text.find('\0'));
  return text;
}

}  // namespace

// The size call runs first, as the argument, and leaves the text in the page's slot; fetched_text
// then collects it.
std::string BrowserPage::stored(std::string_view name) {
  return fetched_text(zepra_page_stored_size(terminated(name).c_str()));
}

// The text goes with its length, so only the name needs a terminated copy. False means that the
// page reported the text as not stored.
bool BrowserPage::store(std::string_view name, std::string_view text) {
  return zepra_page_store(terminated(name).c_str(), text.data(), static_cast<int>(text.size())) !=
         0;
}

void BrowserPage::use_settings(bool sound, bool square_pixels) {
  zepra_page_use_settings(sound ? 1 : 0, square_pixels ? 1 : 0);
}

void BrowserPage::open_address(std::string_view query) {
  zepra_page_open_address(terminated(query).c_str());
}

// Uses the same slot and the same take call as a stored text; only the call that fills the slot
// differs.
std::string BrowserPage::relay_url() {
  return fetched_text(zepra_page_relay_size());
}

}  // namespace hosts::web

// UTF-8 validation and lossy decoding against a plain scalar reference: the
// verdict, `valid_up_to` and `error_len` of `from_utf8`, the chunks of
// `Utf8Chunks` and the text of `from_utf8_lossy` must all agree with it.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using fuzz::check;
namespace str = quon::core::str;

namespace {

// Where the first invalid sequence of `bytes[0..n)` starts and how long it is
// (0: the input ends inside a sequence), by the table of well-formed
// sequences; `n` and 0 when all of it is valid.
struct Verdict {
  size_t valid_up_to;
  size_t error_len;
};

Verdict reference(const uint8_t* bytes, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t b = bytes[i];
    size_t width;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      width = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      width = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return {i, 1};
    }
    // The longest prefix of the sequence that is well formed.
    size_t matched = 1;
    while (matched < width && i + matched < n) {
      uint8_t c = bytes[i + matched];
      bool ok = matched == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
      if (!ok) break;
      ++matched;
    }
    if (matched == width) {
      i += width;
      continue;
    }
    if (i + matched == n) return {i, 0};
    return {i, matched};
  }
  return {n, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Slice<const u8> bytes = fuzz::input(data, size);
  Verdict whole = reference(data, size);

  auto checked = str::from_utf8(bytes);
  if (whole.valid_up_to == size) {
    check(checked.is_ok(), "valid input rejected");
    Str text = checked.unwrap();
    check(text.len() == size && text.as_bytes().as_ptr() == bytes.as_ptr(), "view of the input");
  } else {
    check(checked.is_err(), "invalid input accepted");
    str::Utf8Error error = checked.unwrap_err();
    check(error.valid_up_to() == whole.valid_up_to, "valid_up_to");
    Option<u8> len = error.error_len();
    check(whole.error_len == 0 ? len.is_none() : len.is_some() && len.unwrap() == whole.error_len,
          "error_len");
  }

  // The chunks follow the reference through the whole input, and the lossy
  // text is their valid runs with one U+FFFD for each invalid sequence.
  std::string lossy;
  size_t at = 0;
  for (str::Utf8Chunk chunk : str::Utf8Chunks(bytes)) {
    Verdict next = reference(data + at, size - at);
    size_t invalid = next.valid_up_to == size - at ? 0
                     : next.error_len == 0         ? size - at - next.valid_up_to
                                                   : next.error_len;
    check(chunk.valid().len() == next.valid_up_to &&
              chunk.valid().as_bytes().as_ptr() == bytes.as_ptr() + at,
          "chunk's valid run");
    check(chunk.invalid().len() == invalid &&
              (invalid == 0 || chunk.invalid().as_ptr() == bytes.as_ptr() + at + next.valid_up_to),
          "chunk's invalid sequence");
    lossy.append(reinterpret_cast<const char*>(data + at), next.valid_up_to);
    if (invalid != 0) lossy += "\xEF\xBF\xBD";
    at += next.valid_up_to + invalid;
  }
  check(at == size, "chunks cover the input");

  Cow<Str> decoded = String::from_utf8_lossy(bytes);
  Str text = decoded.borrow();
  check(decoded.is_borrowed() == (whole.valid_up_to == size), "borrowed exactly when valid");
  check(text.len() == lossy.size() &&
            memcmp(text.as_bytes().as_ptr(), lossy.data(), lossy.size()) == 0,
        "lossy text");
  return 0;
}

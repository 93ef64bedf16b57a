// libFuzzer target for the word-table reader and the UTF-8 decoder,
// white space and boundary helpers it uses. Any input must be read without
// a crash, a sanitizer report or a broken promise (checked below).
#include "ocr/text.h"
#include "ocr/word_table.h"
#include "unicode/boundary.h"
#include "unicode/utf8.h"
#include "unicode/white_space.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace {

// __builtin_trap stops the process in every build mode, so a broken promise is recorded by the
// fuzzer as a crash together with the input that caused it.
void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Valid here means that lossy decoding changes nothing; the end of the test checks that this
// agrees with unicode::is_valid_utf8 under the Reject policy.
bool valid_utf8(std::string_view s) { return ocr::text::decode_lossy(s) == s; }

// The decoder's characters tile the text, stepping back from any byte finds
// the start of its character, and cuts keep text valid.
void check_decoder(std::string_view text, unicode::Surrogates policy, std::size_t budget) {
  // next is where the following character must begin, so checking each offset against it and
  // adding each length proves that the characters leave no gap and no overlap.
  std::size_t next = 0;
  bool all_ok = true;
  for (const unicode::Character& c : unicode::Characters(text, policy)) {
    require(c.offset == next && c.decoded.length >= 1 && c.decoded.length <= 4);
    require(c.decoded.ok() ? c.decoded.value <= 0x10FFFF : c.decoded.value == unicode::kReplacement);
    // A truncated sequence may only be the last character, so its bytes must reach exactly to the
    // end of the text.
    require(c.decoded.fault != unicode::Decoded::Fault::Truncated || next + c.decoded.length == text.size());
    all_ok = all_ok && c.decoded.ok();
    next += c.decoded.length;
  }
  require(next == text.size());
  // The whole text is valid under a policy exactly when every one of its characters decoded
  // without a fault.
  require(unicode::is_valid_utf8(text, policy) == all_ok);
  require(unicode::is_valid_utf8(unicode::replace_invalid(text, policy), policy));
  // Every byte position is tried, including continuation bytes, and character_start must step back
  // fewer than 4 bytes from it.
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const std::size_t start = unicode::character_start(text, pos);
    require(start <= pos && pos - start < 4);
    // Only under Allow must the character decoded at start cover pos; for example, a start of 3
    // with a length of 2 covers positions 3 and 4.
    if (policy == unicode::Surrogates::Allow) require(start + unicode::decode(text, start, policy).length > pos);
  }
  // budget comes from the second input byte, so cuts of 0 to 255 bytes are tried, including cuts
  // longer than the text.
  const std::string_view cut = unicode::truncate_to_bytes(text, budget);
  require(cut.size() <= budget && text.starts_with(cut));
  // If the text was valid, the cut must not split a character.
  require(!all_ok || unicode::is_valid_utf8(cut, policy));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const languages[] = {"eng", "deu+fra", "", "+eng", "chi_sim"};
  // The first input byte also picks the language string, so one input tests both the table and
  // what read_word_table is told about it.
  const std::size_t pick = size > 0 ? data[0] % 5 : 0;
  const std::string_view table(reinterpret_cast<const char*>(data), size);

  // The engine's output is decoded before it is read, so feed it both ways.
  const std::string decoded = ocr::text::decode_lossy(table);
  require(valid_utf8(decoded));

  for (const std::string_view input : {table, std::string_view(decoded)}) {
    ocr::OcrResult result;
    const auto error = ocr::read_word_table(input, languages[pick], result);
    // A failed read must leave no words behind in the result.
    if (error) {
      require(result.words.empty());
      continue;
    }
    require(ocr::is_valid_language(result.language));
    require(result.words.size() <= ocr::max_words);
    for (std::size_t i = 0; i < result.words.size(); ++i) {
      const ocr::OcrWord& w = result.words[i];
      require(!w.text.empty() && w.text.size() <= ocr::max_word_text_bytes);
      require(ocr::text::trim(w.text) == w.text);
      require(w.width >= 1 && w.height >= 1);
      // Boxes must end within the 32-bit coordinate range, and adding in 64 bits keeps the check
      // itself from wrapping.
      require(std::uint64_t{w.left} + w.width <= 0xFFFFFFFFu && std::uint64_t{w.top} + w.height <= 0xFFFFFFFFu);
      require(!std::isnan(w.confidence) && w.confidence >= 0.0f && w.confidence <= 1.0f);
      if (i > 0) {
        const ocr::OcrWord& p = result.words[i - 1];
        // std::tie compares lexicographically, so words must come in order of page, then block,
        // paragraph, line and word.
        require(std::tie(p.page, p.block, p.paragraph, p.line, p.word) <=
                std::tie(w.page, w.block, w.paragraph, w.line, w.word));
      }
    }
    const std::string joined = ocr::recognized_text(result);
    // The joined text is empty exactly when there are no words.
    require(result.words.empty() == joined.empty());
  }

  require(unicode::is_valid_utf8(table, unicode::Surrogates::Reject) == valid_utf8(table));
  const std::size_t budget = size > 1 ? data[1] : 0;
  check_decoder(table, unicode::Surrogates::Reject, budget);
  check_decoder(table, unicode::Surrogates::Allow, budget);

  const std::string_view trimmed = ocr::text::trim(table);
  // trim must return a view into the original buffer, never text from elsewhere.
  require(trimmed.data() >= table.data() && trimmed.data() + trimmed.size() <= table.data() + table.size());
  // The unicode trim must find nothing more to remove after the OCR trim has run.
  require(unicode::trim(trimmed) == trimmed);
  // first_characters is given decoded text, so its cut at 500 characters must still be valid
  // UTF-8.
  const std::string_view cut = ocr::text::first_characters(decoded, 500);
  require(valid_utf8(cut));
  return 0;
}

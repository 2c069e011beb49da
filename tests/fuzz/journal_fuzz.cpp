// Any bytes as a crash journal file: decoding takes exactly the complete entries, a read cuts the
// file to them and answers the same again, a trim keeps the rest in order, and the read answer
// carries the entries byte for byte.
#include <algorithm>
#include <span>

#include "fuzz_support.h"
#include "journal/entries.h"
#include "journal/journal_file.h"

namespace {

using namespace tansel;
using namespace tansel::journal;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = scratch_folder() / "journal";
  const std::span<const std::uint8_t> file(data, size);
  const DecodedJournal decoded = decode_journal(file);
  // Checked first because the comparison below forms file.begin() + complete_length, which must
  // not pass the end of the input.
  expect(decoded.complete_length <= size, "the complete entries run past the file");
  Bytes again;
  // Encoding the entries again and joining them must rebuild the start of the input, so decoding
  // can neither skip nor alter a byte there.
  for (const Bytes& entry : decoded.entries) {
    const auto encoded = encode_journal_entry(entry);
    expect(encoded.has_value(), "an entry read back cannot be written");
    again.insert(again.end(), encoded->begin(), encoded->end());
  }
  expect(std::equal(again.begin(), again.end(), file.begin(),
                    file.begin() + decoded.complete_length) &&
             again.size() == decoded.complete_length,
         "the entries do not make up the complete part of the file");

  std::filesystem::create_directories(folder);
  const auto path = journal_path(folder, "fuzz");
  // The folder and the journal name are the same for every input; put truncates, so no bytes of an
  // earlier run remain.
  put(path, data, size);
  const auto read = journal_read_entries(folder, "fuzz");
  expect(read.has_value() && *read == decoded.entries, "a read differs from the decoding");
  // If the complete entries end at byte 12 of a 15-byte input, the read must leave a file of 12
  // bytes.
  expect(std::filesystem::file_size(path) == decoded.complete_length, "the torn tail was not cut");
  expect(journal_read_entries(folder, "fuzz") == read, "a second read differs");

  const auto answer = encode_journal_entries(*read);
  // The size must be settled before the next check: that std::equal is bounded by the answer alone
  // and would run past the input if the answer were longer.
  expect(answer.has_value() && answer->size() == 4 + decoded.complete_length,
         "the answer is not the count and the entries");
  expect(std::equal(answer->begin() + 4, answer->end(), file.begin()),
         "the answer does not carry the entries byte for byte");

  expect(journal_trim_entries(folder, "fuzz", 1).has_value(), "a trim failed");
  const auto trimmed = journal_read_entries(folder, "fuzz");
  // The min keeps the start within an empty list. Three entries leave the last two; none leave
  // none, and the trim must still succeed.
  const std::vector<Bytes> rest(read->begin() + std::min<std::size_t>(1, read->size()),
                                read->end());
  expect(trimmed.has_value() && *trimmed == rest, "a trim did not keep the rest in order");
  expect(!std::filesystem::exists(writing_path(path)), "a trim left its sibling behind");
  static_cast<void>(remove_journal(folder, "fuzz"));
  return 0;
}

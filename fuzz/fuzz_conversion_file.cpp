// The conversion-file reader as the conversion dialog's Load uses it, on any file, and the
// conversion it then drives: at most 410 bytes are taken, a short file keeps the rest of the state,
// every row can be shown, and converting a document moves hits only onto lines the map names.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "fuzz/fuzz_support.h"
#include "kit/kit_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = kvfuzz::ScratchPath(".cnv");
  kvfuzz::WriteScratch(path, {data, size});

  kv::Document* doc = &kvfuzz::FreshDocument(0);
  kvfuzz::FillWorkingDocument(*doc);
  kv::ConversionState state;
  kv::SetConversionDescription(state, "Rock to jazz");
  kv::BeginConversion(state);
  KV_FUZZ_CHECK(kv::MapConversionLine(state, 0, 3));
  const auto stateBefore = kv::EncodeConversionFile(state);

  const std::optional<std::size_t> read = kv::LoadConversionFile(state, path);
  KV_FUZZ_CHECK(read && *read == std::min<std::size_t>(size, kv::kConversionFileBytes));
  KV_FUZZ_CHECK(state.assigned);
  const auto image = kv::EncodeConversionFile(state);
  KV_FUZZ_CHECK(std::equal(data, data + *read, image.begin()));
  KV_FUZZ_CHECK(std::equal(image.begin() + static_cast<std::ptrdiff_t>(*read), image.end(),
                           stateBefore.begin() + static_cast<std::ptrdiff_t>(*read)));
  KV_FUZZ_CHECK(state.Description().size() <= static_cast<std::size_t>(kv::kConversionDescriptionBytes));
  KV_FUZZ_CHECK(state.DestinationKitName().size() <= static_cast<std::size_t>(kv::kKitNameBytes));

  for (int line = 0; line < kv::kLines; ++line) {
    const std::string row = kv::ConversionRowText(doc->kit, state, line);
    KV_FUZZ_CHECK(!row.empty() && row.front() == '\t');
  }

  const auto pattern = [&](int p, int line) {
    std::array<std::uint8_t, kv::kMaxSteps> steps{};
    for (int s = 0; s < kv::kMaxSteps; ++s) steps[static_cast<std::size_t>(s)] = doc->store.Get(p, line, s);
    return steps;
  };
  std::array<std::array<std::array<std::uint8_t, kv::kMaxSteps>, kv::kLines>, 3> old{};
  for (int p = 0; p < 3; ++p)
    for (int line = 0; line < kv::kLines; ++line) old[p][line] = pattern(p, line);

  KV_FUZZ_CHECK(kv::ConfirmConversion(*doc, state) == 0);
  // Each destination line holds the line of the highest source mapped to it, or nothing.
  for (int p = 0; p < 3; ++p) {
    for (int to = 0; to < kv::kLines; ++to) {
      int source = -1;
      for (int from = 0; from < kv::kLines; ++from)
        if (state.map[static_cast<std::size_t>(from)] == to) source = from;
      const auto now = pattern(p, to);
      if (source < 0) {
        KV_FUZZ_CHECK(std::all_of(now.begin(), now.end(), [](std::uint8_t v) { return v == 0; }));
      } else {
        KV_FUZZ_CHECK(now == old[p][source]);
      }
    }
  }
  KV_FUZZ_CHECK(kvfuzz::StoreHoldsOnlyDataBytes(*doc));
  // Names are copied as the kit window would type them: at most 9 characters.
  for (int i = 0; i < kv::kKitEntries; ++i) {
    KV_FUZZ_CHECK(doc->kit.Name(i) == state.destinationKit.Name(i).substr(0, kv::kKitEntryNameBytes - 1));
    KV_FUZZ_CHECK(doc->kit.Key(i) == state.destinationKit.Key(i));
  }
  KV_FUZZ_CHECK(doc->KitName() == state.DestinationKitName().substr(0, kv::kKitNameBytes - 1));
  KV_FUZZ_CHECK(doc->modified);
  return 0;
}

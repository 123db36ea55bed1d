// scene_file: the first byte chooses the entry, the rest is a scene file. Accepted or refused,
// every list of every entry, every descriptor, trigger, zone and string is walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/field/script/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t chosen = data[0];
  SceneFileView view;
  if (!view.Open(data + 1, size - 1)) return 0;
  std::uint32_t sum = 0;
  if (view.CheckEntry(chosen)) sum += view.Entry(chosen).x;
  for (std::int32_t n = 0; n < 64 && view.HasEntry(n); ++n) {
    const SceneEntry entry = view.Entry(n);
    for (const SceneLoadItem& item : view.ChipLoadItems(entry)) sum += item.group;
    for (const SceneLoadItem& item : view.PatternLoadItems(entry)) sum += item.group;
    view.CheckEntry(n);
  }
  for (std::int32_t i = 0; i < view.DescriptorCount(); ++i) sum += view.Descriptor(i).x;
  for (std::int32_t i = 0; i < view.TriggerCount(); ++i) sum += view.Trigger(i).script;
  for (std::int32_t i = 0; i < view.ZoneCount(); ++i) sum += view.Zone(i).script;
  for (std::int32_t i = 0; i < 32; ++i) sum += static_cast<std::uint32_t>(view.String(i).size());
  if (view.DescriptorCount() > 127) std::abort();
  return sum == 0xFFFFFFFFu ? 1 : 0;
}

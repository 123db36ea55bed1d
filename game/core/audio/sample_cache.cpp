// The mixer's sample cache: 32 slots of one second of 16-bit stereo each, runs of a power of
// two slots per sound, least recently used runs evicted first, never a run a looping voice
// plays.

#include <algorithm>
#include <cstring>
#include <mutex>

#include "game/core/audio/sound_mixer.h"
#include "game/core/audio/sound_resource.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"

void SoundMixer::ResetSlots() { std::fill(std::begin(slots_), std::end(slots_), SampleSlot{}); }

// Finds the end by comparing neighbouring ids. A free slot counts as a run of one, which lets
// AllocRun step through the whole cache run by run.
std::int32_t SoundMixer::RunEnd(std::int32_t slot) const {
  const std::int32_t soundId = slots_[slot].soundId;
  std::int32_t end = slot + 1;
  if (soundId == -1) return end;
  while (end < kSlots && slots_[end].soundId == soundId) ++end;
  return end;
}

// Doubles until the sound fits: 88,200 bytes take 1 slot, 88,201 take 2, and 200,000 take 4
// because 2 slots hold only 176,400. The 64-bit product cannot wrap for very large sizes.
std::int32_t SoundMixer::SlotsNeeded(std::uint32_t byteSize) {
  std::int32_t n = 1;
  while (std::uint64_t{kSlotBytes} * static_cast<std::uint64_t>(n) < byteSize) n *= 2;
  return n;
}

void SoundMixer::AgeSlots() {
  for (SampleSlot& slot : slots_) {
    // Never as old as a free slot.
    if (slot.age < SampleSlot::kFreeAge - 1) ++slot.age;
  }
}

// Every slot of the run must be refreshed: PickRun may look at a single slot in the middle, and
// one left old there could get the whole run evicted.
void SoundMixer::TouchRun(std::int32_t slot) {
  const std::int32_t end = RunEnd(slot);
  for (std::int32_t s = slot; s < end; ++s) slots_[s].age = 0;
}

// Searching upwards makes the result the run's first slot, the one a voice stores.
std::int32_t SoundMixer::FindSound(std::int32_t soundId) const {
  for (std::int32_t s = 0; s < kSlots; ++s) {
    if (slots_[s].soundId == soundId) return s;
  }
  return -1;
}

// Non-looping voices do not protect a run; FreeRun stops them.
bool SoundMixer::RunEvictable(std::int32_t start, std::int32_t n) const {
  // A longer run that contains the candidate starts before it.
  std::int32_t first = start;
  while (first > 0 && slots_[first - 1].soundId == slots_[start].soundId) --first;
  return std::none_of(std::begin(voices_), std::end(voices_), [&](const Voice& voice) {
    return voice.loop && voice.slot >= first && voice.slot < start + n;
  });
}

// A candidate is as old as its youngest slot. For n = 2, a pair aged 3 and free scores 3 and loses
// to a pair aged 5 and 9, which scores 5. Ties go to the lowest start; -1 means looping voices
// block every candidate.
std::int32_t SoundMixer::PickRun(std::int32_t n) const {
  std::int32_t best = -1;
  std::int32_t bestAge = -1;
  for (std::int32_t start = 0; start < kSlots; start += n) {
    std::int32_t age = SampleSlot::kFreeAge;
    for (std::int32_t s = start; s < start + n; ++s) age = std::min(age, slots_[s].age);
    if (age > bestAge && RunEvictable(start, n)) {
      best = start;
      bestAge = age;
    }
  }
  return best;
}

std::int32_t SoundMixer::AllocRun(std::int32_t n) {
  const std::lock_guard lock(lock_);
  const std::int32_t start = PickRun(n);
  if (start < 0) return -1;
  for (std::int32_t slot = 0; slot < kSlots;) {
    // The end is taken before FreeRun clears the ids it depends on. Overlapping runs go whole: one
    // slot wanted at 5 inside a run 4..7 frees all four.
    const std::int32_t end = RunEnd(slot);
    if (slot < start + n && end > start) FreeRun(slot);
    slot = end;
  }
  return start;
}

void SoundMixer::FreeRun(std::int32_t slot) {
  if (slots_[slot].soundId == -1) return;
  const std::int32_t end = RunEnd(slot);
  // Voices must stop before the slots are released, as the next load overwrites their samples.
  StopVoicesOfSlot(slot);
  for (std::int32_t s = slot; s < end; ++s) slots_[s] = SampleSlot{};
}

void SoundMixer::StoreRun(std::int32_t start, const SampleSlot& record) {
  const std::int32_t end = start + SlotsNeeded(record.byteSize);
  for (std::int32_t s = start; s < end; ++s) slots_[s] = record;
}

bool SoundMixer::IsRunStart(std::int32_t slot, std::int32_t soundId) const {
  if (slot < 0 || slot >= kSlots || slots_[slot].soundId != soundId) return false;
  return slot == 0 || slots_[slot - 1].soundId != soundId;
}

std::int32_t SoundMixer::LoadSound(std::int32_t soundId) {
  // Also keeps out -1, which would match a free slot in FindSound.
  if (soundId <= 0) return -1;
  {
    const std::lock_guard lock(lock_);
    const std::int32_t slot = FindSound(soundId);
    if (slot >= 0) {
      AgeSlots();
      TouchRun(slot);
      return slot;
    }
  }
  // The lock is released by now: AllocRun takes it itself, and so does Pump, which packed reads
  // call.
  const auto id = static_cast<FileId>(soundId);
  return LoadEntry(soundId, ArchiveFileSize(id), [id](void* destination, std::uint32_t count) {
    ReadRawFile(destination, count, id, count);
  });
}

std::int32_t SoundMixer::LoadEntry(std::int32_t soundId, std::uint32_t entrySize,
                                   const EntryReader& read) {
  if (pool_ == nullptr || entrySize < kSoundHeaderSize) return -1;
  std::uint8_t header[kSoundHeaderSize];
  read(header, kSoundHeaderSize);
  const std::optional<SoundHeader> sound = CheckSoundHeader(header, entrySize);
  if (!sound) return -1;
  // Sounds longer than 16 slots are refused.
  const std::int32_t n = SlotsNeeded(sound->byteSize);
  if (n >= kSlots) return -1;
  const std::uint32_t count = kSoundHeaderSize + sound->byteSize;
  const TempBlock block(count);
  // The reader starts at the entry's beginning each time, so the header is read again and skipped
  // in the copy.
  read(block.Get(), count);
  const std::int32_t start = AllocRun(n);
  if (start < 0) return -1;
  // No voice can reach the run before StoreRun, so the copy needs no lock.
  std::memcpy(pool_ + std::size_t{kSlotBytes} * start,
              static_cast<const std::uint8_t*>(block.Get()) + kSoundHeaderSize, sound->byteSize);
  const std::lock_guard lock(lock_);
  // Ageing comes before storing, so the new run enters at age 0, younger than the rest.
  AgeSlots();
  StoreRun(start, SampleSlot{soundId, sound->format, 0, sound->byteSize,
                             static_cast<std::int32_t>(sound->frames)});
  return start;
}

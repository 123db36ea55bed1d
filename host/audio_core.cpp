/*
 * Keeps the list of sound buffers and pull sources and mixes them into 16-bit stereo output.
 * Callers create a buffer, fill it between Lock and Unlock and start it with Play; Render then
 * sums the playing buffers and the sources, clamps the result and sets the events that came due.
 * One mutex covers both lists, the play state and the scratch vectors, while Lock and Unlock go to
 * the buffer without taking it.
 */
#include "host/audio_core.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/audio_source.h"
#include "host/event.h"
#include "host/software_buffer.h"

namespace host {

std::int32_t GainFromLevel(std::int32_t level) {
  // Needs its own test: at -10000 the formula gives 0.655, which would round to 1 and not to
  // silence.
  if (level <= kLevelSilent) return 0;
  if (level >= 0) return 65536;
  // A level of -2000 gives 65536 x 0.1 = 6553.6, rounded to 6554.
  return static_cast<std::int32_t>(std::lround(65536.0 * std::pow(10.0, level / 2000.0)));
}

AudioCore::AudioCore() = default;

AudioCore::~AudioCore() {
  for (SoftwareBuffer* buffer : buffers_) delete buffer;
}

SoftwareBuffer* AudioCore::CreateBuffer(std::uint32_t bytes, std::uint32_t rate) {
  if (bytes == 0 || bytes % kAudioFrameBytes != 0 || bytes > kMaxBufferBytes) return nullptr;
  if (rate != kAudioRate) return nullptr;
  auto* buffer = new (std::nothrow) SoftwareBuffer(bytes);
  if (buffer == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  buffers_.push_back(buffer);
  return buffer;
}

void AudioCore::FreeBuffer(SoftwareBuffer* buffer) {
  if (buffer == nullptr) return;
  {
    // Once the buffer is off the list under the mutex, no Render can reach it, so the delete can
    // run after the mutex is released.
    std::lock_guard lock(mutex_);
    std::erase(buffers_, buffer);
  }
  delete buffer;
}

std::size_t AudioCore::BufferCount() const {
  std::lock_guard lock(mutex_);
  return buffers_.size();
}

bool AudioCore::Lock(SoftwareBuffer* buffer, std::uint32_t offset, std::uint32_t bytes, void** data,
                     std::uint32_t* lockedBytes) {
  return buffer != nullptr && buffer->Lock(offset, bytes, data, lockedBytes);
}

void AudioCore::Unlock(SoftwareBuffer* buffer, const void* data, std::uint32_t bytes) {
  if (buffer != nullptr) buffer->Unlock(data, bytes);
}

void AudioCore::Play(SoftwareBuffer* buffer, bool loop) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mutex_);
  buffer->Play(loop);
}

void AudioCore::Stop(SoftwareBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mutex_);
  // Render fills the same scratch list, so events left from an earlier call must go first or they
  // would be set again.
  toSignal_.clear();
  buffer->Stop(toSignal_);
  for (Event* event : toSignal_) event->Set();
}

bool AudioCore::IsPlaying(SoftwareBuffer* buffer) const {
  if (buffer == nullptr) return false;
  std::lock_guard lock(mutex_);
  return buffer->IsPlaying();
}

void AudioCore::SetNotify(SoftwareBuffer* buffer, const NotifyPosition* positions,
                          std::size_t count) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mutex_);
  buffer->SetNotify(positions, positions == nullptr ? 0 : count);
}

void AudioCore::GetCurrentPosition(SoftwareBuffer* buffer, std::uint32_t* play,
                                   std::uint32_t* write) const {
  std::uint32_t playCursor = 0;
  std::uint32_t writeCursor = 0;
  if (buffer != nullptr) {
    // Both cursors are read under one lock, so no Render can move them between the two reads.
    std::lock_guard lock(mutex_);
    playCursor = buffer->PlayCursor();
    writeCursor = buffer->WriteCursor();
  }
  if (play != nullptr) *play = playCursor;
  if (write != nullptr) *write = writeCursor;
}

void AudioCore::SetCurrentPosition(SoftwareBuffer* buffer, std::uint32_t position) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mutex_);
  buffer->SetCurrentPosition(position);
}

void AudioCore::SetLevel(SoftwareBuffer* buffer, std::int32_t level) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mutex_);
  buffer->SetLevel(level);
}

void AudioCore::AddSource(AudioSource* source) {
  if (source == nullptr) return;
  std::lock_guard lock(mutex_);
  // A source listed twice would be mixed twice in each Render, so a repeated add changes nothing.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void AudioCore::RemoveSource(AudioSource* source) {
  if (source == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    std::erase(sources_, source);
  }
  // A Render that still had the source took afterMutex_ before it let go of mutex_.
  std::lock_guard wait(afterMutex_);
}

std::size_t AudioCore::SourceCount() const {
  std::lock_guard lock(mutex_);
  return sources_.size();
}

void AudioCore::Render(std::int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  const auto samples = static_cast<std::size_t>(frames) * 2;
  std::unique_lock lock(mutex_);
  sums_.assign(samples, 0);
  toSignal_.clear();
  for (SoftwareBuffer* buffer : buffers_) {
    if (buffer->IsPlaying()) buffer->MixInto(sums_.data(), frames, toSignal_);
  }
  for (AudioSource* source : sources_) source->MixInto(sums_.data(), frames);
  for (std::size_t i = 0; i < samples; ++i) {
    // The sums are 32-bit so that loud sounds can add up past the sample range: 30000 + 10000 =
    // 40000 comes out as 32767.
    out[i] = static_cast<std::int16_t>(std::clamp(sums_[i], -32768, 32767));
  }
  for (Event* event : toSignal_) event->Set();
  if (sources_.empty()) return;
  // Taken before mutex_ is released, so RemoveSource cannot slip in between. An AfterRender must
  // not call RemoveSource, which would wait for the mutex its own thread holds here.
  std::lock_guard after(afterMutex_);
  // The loop below runs without mutex_, when sources_ may change, so it walks a copy.
  afterRender_ = sources_;
  lock.unlock();
  for (AudioSource* source : afterRender_) source->AfterRender();
}

}  // namespace host

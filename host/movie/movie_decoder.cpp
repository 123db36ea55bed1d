/*
 * Plays an AVI from a file or from memory: FFmpeg demuxes and decodes it, the sound goes to the
 * host mixer as 16-bit stereo, and pictures come out as 16-bit pixels. An Open call builds the one
 * Impl that holds all state and drops it again on failure. Start sets the clock going; each
 * Advance then reads ahead, decodes up to the first picture not yet due and draws the latest due
 * one. Time is the sound the mixer has consumed, or the host's millisecond clock without sound or
 * after its end. One packet reader serves both streams, so reading for pictures also yields sound.
 */
#include "host/movie/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "host/audio_core.h"
#include "host/audio_output.h"
#include "host/audio_source.h"
#include "host/clock.h"
#include "host/file.h"

namespace host {
namespace {

// Movie time counts in ticks of 1 / (22050 x 1000) s: a mixed frame is 1000 ticks, a
// millisecond 22050.
constexpr std::int64_t kTicksPerSecond = std::int64_t{kAudioRate} * 1000;
// With 22050000 ticks to the second, both a sound frame and a millisecond are whole numbers, so
// converting either to ticks never rounds.
constexpr std::int64_t kTicksPerFrame = 1000;
constexpr std::int64_t kTicksPerMs = kAudioRate;

constexpr int kMaxSide = 4096;
constexpr std::size_t kIoBufferBytes = 32 * 1024;
constexpr std::size_t kSoundQueueFrames = 3 * kAudioRate;
// Reading ahead aims at two seconds while the queue has room for three, which leaves space for the
// sound of the packet that crosses the mark.
constexpr std::size_t kSoundAheadFrames = 2 * kAudioRate;
// Decoded sound not yet in the queue; past this the demuxing waits for the mix.
constexpr std::size_t kMaxPendingFrames = 4 * kAudioRate;
// One decoded sound frame may not make more than this (a hostile rate or packet size).
constexpr int kMaxConvertFrames = 10 * kAudioRate;
constexpr std::size_t kMaxQueuedVideoBytes = std::size_t{64} << 20;
constexpr int kMinSoundRate = 4000;
constexpr int kMaxSoundRate = 192000;
constexpr int kMaxSoundChannels = 8;

void QuietMediaLog() {
  // The log level belongs to the whole process, so it is set once and not for each movie.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// The time of `pts` in ticks, rounded up so a picture is never due before its time.
std::int64_t PtsToTicks(std::int64_t pts, AVRational base) {
  if (base.num <= 0 || base.den <= 0) return 0;
  // A 64-bit product could overflow, since the time stamp is multiplied by 22050000 and the
  // numerator. With base 1/29, pts 1 gives 760344.8, rounded up to 760345 ticks.
  const __int128 scaled = static_cast<__int128>(pts) * base.num * kTicksPerSecond;
  const __int128 ticks = (scaled + base.den - 1) / base.den;
  constexpr __int128 kLimit = __int128{1} << 62;
  // The limit of 2^62 leaves room to add a frame period to the result without overflow.
  return static_cast<std::int64_t>(std::clamp<__int128>(ticks, -kLimit, kLimit));
}

}  // namespace

struct MovieDecoder::Impl {
  ~Impl() {
    // The mixer was given a raw pointer, so the source must leave it before the member is
    // destroyed, which happens after this body. `sound` exists only once AudioOutput::Open
    // succeeded, so Close pairs with it. The rest may still be null after a failed open, which the
    // FFmpeg free calls accept.
    if (sound != nullptr) {
      AudioOutput::Core().RemoveSource(sound.get());
      AudioOutput::Close();
    }
    for (AVPacket*& queued : videoPackets) av_packet_free(&queued);
    av_packet_free(&packet);
    av_frame_free(&next);
    av_frame_free(&due);
    av_frame_free(&soundFrame);
    sws_freeContext(sws);
    swr_free(&swr);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    // The I/O context outlives the format context that reads through it. Its buffer is freed
    // through io->buffer, because the library may have replaced the one handed over at the start,
    // and avio_context_free leaves the buffer alone.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Input: the file or the bytes, read through our own I/O context.
  File file;
  std::vector<std::uint8_t> memory;
  bool fromMemory = false;
  // Offset of the next byte Read delivers, for either source. Seek may put it past `size`, where
  // Read reports the end.
  std::int64_t position = 0;
  std::int64_t size = 0;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* soundFrame = nullptr;
  AVPixelFormat pixelFormat = AV_PIX_FMT_RGB565LE;
  int width = 0;
  int height = 0;
  AVRational videoBase{1, 15};

  std::deque<AVPacket*> videoPackets;
  // Sum of the packet sizes in videoPackets: ReadPacket adds, NextVideoPacket subtracts.
  std::size_t videoBytes = 0;
  // The usual steps to the end of the pictures: nothing is left to read, the decoder has been told
  // so, and it has given up its last picture. A decoding error sets videoEnded without the other
  // two.
  bool demuxEnded = false;
  bool videoFlushed = false;
  bool videoEnded = false;

  // Pictures: the next one decoded and not yet due, and its time.
  AVFrame* next = nullptr;
  bool hasNext = false;
  std::int64_t nextTicks = 0;
  AVFrame* due = nullptr;
  // The time at which the latest picture has been shown for one full period; Advance reports the
  // end no earlier.
  std::int64_t lastEndTicks = 0;
  std::int64_t periodTicks = kTicksPerSecond / 15;
  std::int64_t pictureCount = 0;
  std::uint64_t converted = 0;

  // Sound.
  std::unique_ptr<PcmQueueSource> sound;
  // Samples are interleaved left and right, so frame n starts at index 2 * n.
  std::vector<std::int16_t> pending;  // frames decoded, not yet queued
  std::size_t pendingFront = 0;       // frames of `pending` already queued
  bool soundDecoderEnded = false;
  std::int32_t level = 0;

  // Clock.
  bool running = false;
  // Goes from false to true once, when the sound is over, and never back. While it is false,
  // `sound` must exist, because NowTicks reads it unchecked.
  bool onHostClock = false;
  // Movie time at the moment the host clock was last started or stopped; the milliseconds since
  // hostStartMs come on top while running.
  std::int64_t hostBaseTicks = 0;
  std::uint32_t hostStartMs = 0;

  static int Read(void* opaque, std::uint8_t* buffer, int bytes) {
    auto* self = static_cast<Impl*>(opaque);
    if (bytes <= 0) return 0;
    const std::int64_t left = self->size - self->position;
    if (left <= 0) return AVERROR_EOF;
    // Near the end fewer bytes are delivered: with size 100000 and position 98304, a request for
    // 32768 gets 1696.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, bytes));
    if (self->fromMemory) {
      std::memcpy(buffer, self->memory.data() + self->position, count);
    } else {
      const File::ReadResult read =
          self->file.ReadAt(static_cast<std::uint64_t>(self->position), buffer, count);
      if (read.status == File::Status::kError) return AVERROR(EIO);
      if (read.bytes == 0) return AVERROR_EOF;
      // ReadAt may deliver less than asked, so the position moves by the bytes that came, not by
      // `count`.
      self->position += static_cast<std::int64_t>(read.bytes);
      return static_cast<int>(read.bytes);
    }
    self->position += static_cast<std::int64_t>(count);
    return static_cast<int>(count);
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    // AVSEEK_FORCE is a flag mixed into `whence`; left in, it would make the comparisons below
    // fail. AVSEEK_SIZE asks for the size and must not move the position.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return self->size;
    std::int64_t target = offset;
    if (whence == SEEK_CUR) target = self->position + offset;
    if (whence == SEEK_END) target = self->size + offset;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (target < 0) return -1;
    self->position = target;
    return target;
  }

  // The new context goes into `out` before the steps that can fail, so ~Impl frees it however this
  // ends.
  bool OpenCodec(int index, AVCodecContext** out, const AVCodec* codec) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) return false;
    *out = context;
    if (avcodec_parameters_to_context(context, format->streams[index]->codecpar) < 0) return false;
    // Decoding stays on the calling thread.
    context->thread_count = 1;
    // The coded stream can state a size of its own, apart from the container's that OpenInput
    // checks, so the decoder gets the same bound: 4096 * 4096 pixels.
    context->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
    return avcodec_open2(context, codec, nullptr) >= 0;
  }

  // A failure here is no failure of the movie: `sound` stays null and the pictures run on the host
  // clock. `sound` is made last, so a non-null value means that decoder, resampler, frame and
  // output are all ready.
  void OpenSound() {
    const AVCodec* codec = nullptr;
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &codec, 0);
    if (audioIndex < 0 || codec == nullptr) return;
    if (!OpenCodec(audioIndex, &audio, codec)) return;
    const int channels = audio->ch_layout.nb_channels;
    if (audio->sample_rate < kMinSoundRate || audio->sample_rate > kMaxSoundRate || channels < 1 ||
        channels > kMaxSoundChannels) {
      return;
    }
    AVChannelLayout inLayout{};
    // Some streams give only a number of channels. The resampler needs to know which ones they
    // are, so the default layout for that number is taken.
    if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&inLayout, channels);
    } else if (av_channel_layout_copy(&inLayout, &audio->ch_layout) < 0) {
      return;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made =
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kAudioRate),
                            &inLayout, audio->sample_fmt, audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (made < 0 || swr_init(swr) < 0) return;
    soundFrame = av_frame_alloc();
    if (soundFrame == nullptr) return;
    // Comes after the checks that can turn back, because ~Impl closes the output only when `sound`
    // exists.
    if (!AudioOutput::Open()) return;
    sound = std::make_unique<PcmQueueSource>(kSoundQueueFrames);
    sound->SetLevel(level);
    AudioOutput::Core().AddSource(sound.get());
  }

  // --- demuxing and sound ---

  std::size_t PendingFrames() const { return pending.size() / 2 - pendingFront; }

  void QueuePending() {
    if (sound == nullptr || PendingFrames() == 0) return;
    // The queue may take fewer frames than offered; the rest stay in `pending` for the next call.
    const std::size_t taken = sound->Push(pending.data() + 2 * pendingFront, PendingFrames());
    pendingFront += taken;
    // Erasing from the front moves all later samples, so it waits until more than a second has
    // been taken. With 30000 frames taken and more left, 60000 samples go and the front returns to
    // 0.
    if (pendingFront * 2 == pending.size()) {
      pending.clear();
      pendingFront = 0;
    } else if (pendingFront > kAudioRate) {
      pending.erase(pending.begin(),
                    pending.begin() + static_cast<std::ptrdiff_t>(2 * pendingFront));
      pendingFront = 0;
    }
  }

  void ConvertSound(const std::uint8_t** input, int samples) {
    // This is an upper bound that counts samples still held in the resampler. The vector grows to
    // it and is then cut to what was made: 1152 frames at 44100 Hz become about 576. Null input
    // with 0 samples draws out the held rest.
    const int room = swr_get_out_samples(swr, samples);
    if (room <= 0 || room > kMaxConvertFrames) return;
    const std::size_t old = pending.size();
    pending.resize(old + 2 * static_cast<std::size_t>(room));
    // Taken after the resize, which may have moved the storage.
    auto* out = reinterpret_cast<std::uint8_t*>(pending.data() + old);
    const int made = swr_convert(swr, &out, room, input, samples);
    pending.resize(old + 2 * static_cast<std::size_t>(std::max(made, 0)));
  }

  void DrainSoundDecoder() {
    while (avcodec_receive_frame(audio, soundFrame) >= 0) {
      // Planar formats keep one pointer per channel here, packed ones a single pointer; the
      // resampler was set up for whichever the decoder uses.
      ConvertSound(const_cast<const std::uint8_t**>(soundFrame->extended_data),
                   soundFrame->nb_samples);
      av_frame_unref(soundFrame);
    }
  }

  void DecodeSound(const AVPacket* from) {
    // EAGAIN means that the decoder wants its output taken first, so the same packet is sent again
    // after draining. A packet refused for another reason is skipped and the sound goes on with
    // the next. Null starts the final flush.
    if (avcodec_send_packet(audio, from) == AVERROR(EAGAIN)) {
      DrainSoundDecoder();
      avcodec_send_packet(audio, from);
    }
    DrainSoundDecoder();
  }

  // One packet from the file; false at its end (or a read error, which ends it too).
  bool ReadPacket() {
    if (demuxEnded) return false;
    if (av_read_frame(format, packet) < 0) {
      demuxEnded = true;
      if (sound != nullptr) {
        // The order matters: the decoder gives up its last frames, then the resampler the tail it
        // held back. Only then is the sound marked as ended, or SoundClockEnded could turn true
        // with sound still to come.
        DecodeSound(nullptr);
        ConvertSound(nullptr, 0);
      }
      soundDecoderEnded = true;
      QueuePending();
      return false;
    }
    if (packet->stream_index == videoIndex) {
      AVPacket* queued = av_packet_alloc();
      if (queued != nullptr) {
        // Moving hands the data to the queue without a copy and leaves `packet` blank for the next
        // read.
        av_packet_move_ref(queued, packet);
        videoBytes += static_cast<std::size_t>(std::max(queued->size, 0));
        videoPackets.push_back(queued);
      }
    } else if (packet->stream_index == audioIndex && sound != nullptr) {
      DecodeSound(packet);
      QueuePending();
    }
    // Also releases packets of streams that are not played, such as a second sound track.
    av_packet_unref(packet);
    return true;
  }

  // Reads ahead until two seconds of sound wait in the queue, the file ends, or the pictures
  // waiting for their turn fill their queue.
  void Pump() {
    QueuePending();
    // Without sound nothing is read ahead; NextVideoPacket reads when a picture is needed.
    if (sound == nullptr) return;
    while (!demuxEnded && sound->QueuedFrames() + PendingFrames() < kSoundAheadFrames &&
           PendingFrames() < kMaxPendingFrames && videoBytes < kMaxQueuedVideoBytes) {
      ReadPacket();
    }
  }

  // --- pictures ---

  // A picture packet for the decoder; false when none can come now (or ever).
  bool NextVideoPacket(AVPacket** out) {
    while (videoPackets.empty()) {
      // Reading on for a picture also decodes the sound in between. Once 88200 frames wait outside
      // the queue, false means "not now", and the caller tries again after the mixer has taken
      // some.
      if (demuxEnded || PendingFrames() >= kMaxPendingFrames) return false;
      ReadPacket();
    }
    *out = videoPackets.front();
    videoPackets.pop_front();
    videoBytes -= static_cast<std::size_t>(std::max((*out)->size, 0));
    return true;
  }

  // Decodes the next picture into `next`; false when there is none for now.
  bool DecodeNext() {
    while (!videoEnded) {
      // Asked before sending anything, because one packet can leave more than one picture in the
      // decoder.
      const int received = avcodec_receive_frame(video, next);
      if (received >= 0) {
        std::int64_t pts = next->best_effort_timestamp;
        // A picture without a time stamp gets its running number in units of the stream's time
        // base: with base 1/15, number 30 falls at 44100000 ticks, two seconds.
        if (pts == AV_NOPTS_VALUE) pts = pictureCount;
        ++pictureCount;
        nextTicks = PtsToTicks(pts, videoBase);
        lastEndTicks = std::max(lastEndTicks, nextTicks + periodTicks);
        return true;
      }
      if (received == AVERROR_EOF || received != AVERROR(EAGAIN)) {
        // The end, or a decoding error, which ends the pictures the same way.
        videoEnded = true;
        return false;
      }
      // After the flush no more input can come, so a decoder still asking for some would keep this
      // loop going forever.
      if (videoFlushed) {
        videoEnded = true;
        return false;
      }
      AVPacket* packetToSend = nullptr;
      if (NextVideoPacket(&packetToSend)) {
        const int sent = avcodec_send_packet(video, packetToSend);
        // The decoder took its own reference, so ours can go whatever the result. Invalid data
        // costs only that packet; the loop goes on with the next.
        av_packet_free(&packetToSend);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
          videoEnded = true;
          return false;
        }
      } else if (demuxEnded) {
        // A null packet makes the decoder hand over the pictures it was holding back for
        // reordering.
        avcodec_send_packet(video, nullptr);
        videoFlushed = true;
      } else {
        return false;  // the sound must be mixed before more can be read
      }
    }
    return false;
  }

  // Decodes at most one picture ahead. If DecodeNext had to wait for the sound, hasNext stays
  // false and the next call tries again.
  void EnsureNext() {
    if (!hasNext) hasNext = DecodeNext();
  }

  // `pixels` must have room for `height` rows of `pitch` pixels. The output has the size found at
  // opening, even if a later frame has another.
  bool Convert(const AVFrame* frame, std::uint16_t* pixels, std::size_t pitch) {
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return false;
    // Point sampling takes the plain converter for pictures of the movie's size: no
    // dithering, so a colour that fits 16 bits comes out exactly and others lose low bits.
    sws = sws_getCachedContext(sws, frame->width, frame->height,
                               static_cast<AVPixelFormat>(frame->format), width, height,
                               pixelFormat, SWS_POINT, nullptr, nullptr, nullptr);
    if (sws == nullptr) return false;
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(pixels), nullptr, nullptr, nullptr};
    // The pitch counts 16-bit pixels and the stride bytes: 640 becomes 1280.
    int strides[4] = {static_cast<int>(pitch * 2), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    ++converted;
    return true;
  }

  // --- clock ---

  bool SoundClockEnded() const {
    // An empty queue alone proves nothing, since more sound may still be decoded; the decoder must
    // be finished and both stores empty.
    return sound == nullptr ||
           (soundDecoderEnded && sound->QueuedFrames() == 0 && PendingFrames() == 0);
  }

  std::int64_t NowTicks() {
    if (!onHostClock) {
      // 22050 consumed frames make 22050000 ticks, one second. Following the mixer keeps the
      // pictures in step with what has been played, even if the sound stalls.
      const auto consumed = static_cast<std::int64_t>(sound->ConsumedFrames());
      if (!SoundClockEnded()) return consumed * kTicksPerFrame;
      // The sound is over: time goes on from where it ended.
      onHostClock = true;
      hostBaseTicks = consumed * kTicksPerFrame;
      hostStartMs = NowMs();
    }
    if (!running) return hostBaseTicks;
    return hostBaseTicks + static_cast<std::int64_t>(NowMs() - hostStartMs) * kTicksPerMs;
  }

  // Sleeps toward `target` for at most one frame period.
  void SleepToward(std::int64_t target, std::int64_t now) {
    if (!running || target <= now) return;
    // The limit of one period returns control to the caller regularly, even when the next picture
    // is far off.
    const std::int64_t wait = std::min(target - now, periodTicks);
    // Rounded up to whole milliseconds: 1470000 ticks are 66.7 ms and sleep 67. Rounding down
    // would turn a rest below 1 ms into no sleep at all.
    SleepMs(static_cast<std::uint32_t>((wait + kTicksPerMs - 1) / kTicksPerMs));
  }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::string& path, MoviePixelFormat format) {
  impl_ = std::make_unique<Impl>();
  impl_->file = OpenDataFile(path);
  // An invalid file gets size -1, so it shares the failure path with a size that cannot be read.
  impl_->size = impl_->file.IsValid() ? impl_->file.Size() : -1;
  if (impl_->size < 0) {
    impl_.reset();
    return false;
  }
  return OpenInput(format);
}

bool MovieDecoder::OpenMemory(std::vector<std::uint8_t> bytes, MoviePixelFormat format) {
  impl_ = std::make_unique<Impl>();
  impl_->memory = std::move(bytes);
  impl_->fromMemory = true;
  impl_->size = static_cast<std::int64_t>(impl_->memory.size());
  return OpenInput(format);
}

// Expects impl_ with its input and size already set. Every failure inside the lambda comes back to
// one place, where dropping impl_ releases whatever was made so far.
bool MovieDecoder::OpenInput(MoviePixelFormat pixelFormat) {
  QuietMediaLog();
  Impl& d = *impl_;
  d.pixelFormat =
      pixelFormat == MoviePixelFormat::kRgb555 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB565LE;
  const bool ok = [&d] {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) return false;
    d.io = avio_alloc_context(buffer, static_cast<int>(kIoBufferBytes), 0, &d, Impl::Read, nullptr,
                              Impl::Seek);
    if (d.io == nullptr) {
      // Until a context owns the buffer, ~Impl cannot reach it, so it is freed here.
      av_free(buffer);
      return false;
    }
    d.format = avformat_alloc_context();
    if (d.format == nullptr) return false;
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The media library never sees a path: only our bytes, read as an AVI.
    if (avformat_open_input(&d.format, "", av_find_input_format("avi"), nullptr) < 0) {
      return false;  // the context was freed by the failure
    }
    const AVCodec* codec = nullptr;
    d.videoIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d.videoIndex < 0 || codec == nullptr) return false;
    const AVStream* stream = d.format->streams[d.videoIndex];
    d.width = stream->codecpar->width;
    d.height = stream->codecpar->height;
    if (d.width < 1 || d.height < 1 || d.width > kMaxSide || d.height > kMaxSide) return false;
    if (!d.OpenCodec(d.videoIndex, &d.video, codec)) return false;
    d.videoBase = stream->time_base;
    AVRational rate = stream->avg_frame_rate;
    // The average rate is preferred, then the stream's base rate; with neither, the period stays
    // at 1/15 s. A rate of 30000/1001 gives 735735 ticks.
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      d.periodTicks = av_rescale(kTicksPerSecond, rate.den, rate.num);
    }
    // One frame period, at most 100 ms.
    d.periodTicks = std::clamp<std::int64_t>(d.periodTicks, 1, 100 * kTicksPerMs);
    d.packet = av_packet_alloc();
    d.next = av_frame_alloc();
    d.due = av_frame_alloc();
    if (d.packet == nullptr || d.next == nullptr || d.due == nullptr) {
      return false;
    }
    d.OpenSound();
    d.onHostClock = d.sound == nullptr;
    return true;
  }();
  if (!ok) impl_.reset();
  return ok;
}

void MovieDecoder::Start() {
  if (!impl_ || impl_->running) return;
  Impl& d = *impl_;
  d.running = true;
  // Time spent stopped must not count, so the host clock measures afresh from here on top of
  // hostBaseTicks.
  d.hostStartMs = NowMs();
  if (d.sound != nullptr) d.sound->SetRunning(true);
  d.Pump();
}

void MovieDecoder::Stop() {
  if (!impl_ || !impl_->running) return;
  Impl& d = *impl_;
  // The elapsed time must be added to the base while `running` is still true, because NowTicks
  // returns the bare base afterwards.
  if (d.onHostClock) d.hostBaseTicks = d.NowTicks();
  d.running = false;
  if (d.sound != nullptr) d.sound->SetRunning(false);
}

MovieProgress MovieDecoder::Advance(std::uint16_t* pixels, std::size_t pitch) {
  MovieProgress progress;
  if (!impl_) {
    // Without a movie the end is reported at once, so a loop that waits for it finishes.
    progress.ended = true;
    return progress;
  }
  Impl& d = *impl_;
  d.Pump();
  d.EnsureNext();
  std::int64_t now = d.NowTicks();
  // Waits for the next picture or, after the last one, for the end of its showing time.
  const std::int64_t target = d.hasNext ? d.nextTicks : d.lastEndTicks;
  if (target > now && (d.hasNext || d.videoEnded)) {
    d.SleepToward(target, now);
    // Refills what the mixer took from the queue during the sleep.
    d.Pump();
    now = d.NowTicks();
  }
  // The last picture whose time has come; the ones before it are never converted.
  bool haveDue = false;
  while (d.hasNext && d.nextTicks <= now) {
    // The swap keeps the due picture and frees the older frame for the next decode. At 15 pictures
    // a second and 140 ms, those due at 0 and 67 ms are passed over and the one due at 133 ms is
    // drawn.
    std::swap(d.due, d.next);
    av_frame_unref(d.next);
    haveDue = true;
    d.hasNext = false;
    d.EnsureNext();
  }
  if (haveDue) {
    progress.pictureChanged = d.Convert(d.due, pixels, pitch);
    av_frame_unref(d.due);
  }
  progress.ended = d.videoEnded && !d.hasNext && now >= d.lastEndTicks;
  return progress;
}

int MovieDecoder::Width() const { return impl_ ? impl_->width : 0; }
int MovieDecoder::Height() const { return impl_ ? impl_->height : 0; }
bool MovieDecoder::HasSound() const { return impl_ && impl_->sound != nullptr; }

void MovieDecoder::SetLevel(std::int32_t level) {
  if (!impl_) return;
  // Levels above 0 are cut to 0: 5 becomes 0, -600 stays. The value is kept even without sound, so
  // Level can return it.
  impl_->level = std::min(level, 0);
  if (impl_->sound != nullptr) impl_->sound->SetLevel(impl_->level);
}

std::int32_t MovieDecoder::Level() const { return impl_ ? impl_->level : 0; }

// Pictures that were decoded but passed over as late are not counted.
std::uint64_t MovieDecoder::ConvertedPictures() const { return impl_ ? impl_->converted : 0; }

}  // namespace host

// The factory host::NewMoviePlayer finds by name after loading this library.
extern "C" QRV_HOST_API host::MoviePlayer* QrvNewMoviePlayer() {
  // Gives null when memory runs out instead of throwing through the C interface; the caller owns
  // the object.
  return new (std::nothrow) host::MovieDecoder;
}

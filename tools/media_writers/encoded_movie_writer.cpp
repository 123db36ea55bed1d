/*
 * Encodes the same movie description as the uncompressed writer into an AVI held in memory, using
 * FFmpeg's encoder and muxer. BuildEncodedAvi sets up the output, encoder and streams, writes the
 * header, then for each frame encodes the picture and adds its share of PCM sound. At the end it
 * flushes the encoder, writes the trailer and hands over the bytes. Writer owns the library
 * objects, so an exception at any step still frees them.
 */
#include "tools/media_writers/encoded_movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <stdexcept>

namespace qrvtools {
namespace {

// Prefers Cinepak and falls back to Microsoft Video 1; null when the FFmpeg in use has neither
// encoder. The choice also decides the pixel format in BuildEncodedAvi.
const AVCodec* PictureEncoder() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
  return codec != nullptr ? codec : avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
}

// FFmpeg calls report failure as a negative value; zero and positive results pass.
void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("encoded movie: ") + what);
}

// The file being written, in memory and seekable, so the muxer can go back to its headers.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::int64_t position = 0;

  // Writes at `position`, overwriting bytes already there and growing the file only when the data
  // runs past its end. This lets the muxer fill in header sizes without losing what follows.
  static int Write(void* opaque, std::uint8_t* data, int size) {
    auto* file = static_cast<MemoryFile*>(opaque);
    const auto end = static_cast<std::size_t>(file->position) + static_cast<std::size_t>(size);
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, data, static_cast<std::size_t>(size));
    file->position += size;
    return size;
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(opaque);
    // AVSEEK_FORCE is only a hint that may be combined with the mode, so it is removed before the
    // comparisons. AVSEEK_SIZE asks for the file's size and must not move the position.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(file->bytes.size());
    if (whence == SEEK_CUR) offset += file->position;
    if (whence == SEEK_END) offset += static_cast<std::int64_t>(file->bytes.size());
    if (offset < 0) return -1;
    // A position past the end is accepted; the next Write grows the file and the gap reads as
    // zeros.
    file->position = offset;
    return offset;
  }
};

// Owns the libraries' objects of one write.
struct Writer {
  ~Writer() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (output != nullptr) avformat_free_context(output);
    // The buffer is freed through the context because FFmpeg may have replaced the one it was
    // given. It has to go before the context that points to it.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  void Drain(AVStream* stream) {
    // Ends at the first negative result: EAGAIN when the encoder wants another picture, or EOF
    // after the flush. One picture sent may yield no packet yet, or several.
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      // The encoder counts in 1/fps, but the muxer may have chosen another time base for the
      // stream when the header was written.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(output, packet), "write picture");
    }
  }

  // The I/O context keeps a pointer to this member, so a Writer must stay where it is while that
  // context is in use.
  MemoryFile file;
  AVIOContext* io = nullptr;
  AVFormatContext* output = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
};

}  // namespace

std::string EncodedAviCodecName() {
  const AVCodec* codec = PictureEncoder();
  return codec != nullptr ? codec->name : "";
}

std::vector<std::uint8_t> BuildEncodedAvi(const AviOptions& options) {
  const AVCodec* codec = PictureEncoder();
  if (codec == nullptr) throw std::runtime_error("encoded movie: no picture encoder");
  const bool cinepak = codec->id == AV_CODEC_ID_CINEPAK;
  Writer w;
  Check(avformat_alloc_output_context2(&w.output, nullptr, "avi", nullptr), "output");
  constexpr int kBufferBytes = 32 * 1024;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) throw std::runtime_error("encoded movie: buffer");
  w.io = avio_alloc_context(buffer, kBufferBytes, 1, &w.file, nullptr, MemoryFile::Write,
                            MemoryFile::Seek);
  if (w.io == nullptr) {
    // Until the context exists, Writer doesn't own the buffer, so it is freed by hand.
    av_free(buffer);
    throw std::runtime_error("encoded movie: buffer");
  }
  w.output->pb = w.io;

  AVStream* video = avformat_new_stream(w.output, nullptr);
  if (video == nullptr) throw std::runtime_error("encoded movie: stream");
  w.encoder = avcodec_alloc_context3(codec);
  if (w.encoder == nullptr) throw std::runtime_error("encoded movie: encoder");
  w.encoder->width = options.width;
  w.encoder->height = options.height;
  w.encoder->time_base = AVRational{1, options.fps};
  w.encoder->framerate = AVRational{options.fps, 1};
  // The pixel loop below writes 3 bytes a pixel for the first format and 2 for the second, so the
  // two places must change together.
  w.encoder->pix_fmt = cinepak ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB555LE;
  w.encoder->thread_count = 1;
  // The flag has to be set before the encoder is opened, and the parameters are copied after that,
  // so that they include any header data the encoder made.
  if ((w.output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  Check(avcodec_open2(w.encoder, codec, nullptr), "open encoder");
  Check(avcodec_parameters_from_context(video->codecpar, w.encoder), "parameters");
  video->time_base = w.encoder->time_base;

  AVStream* audio = nullptr;
  const std::vector<std::int16_t> sound = AviSound(options);
  const int channels = options.soundChannels;
  if (options.sound) {
    audio = avformat_new_stream(w.output, nullptr);
    if (audio == nullptr) throw std::runtime_error("encoded movie: sound stream");
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    audio->codecpar->sample_rate = options.soundRate;
    av_channel_layout_default(&audio->codecpar->ch_layout, channels);
    audio->codecpar->format = AV_SAMPLE_FMT_S16;
    audio->codecpar->bits_per_coded_sample = 16;
    audio->codecpar->block_align = channels * 2;
    audio->time_base = AVRational{1, options.soundRate};
  }
  Check(avformat_write_header(w.output, nullptr), "header");

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (w.frame == nullptr || w.packet == nullptr) throw std::runtime_error("encoded movie: frame");
  w.frame->width = options.width;
  w.frame->height = options.height;
  w.frame->format = w.encoder->pix_fmt;
  Check(av_frame_get_buffer(w.frame, 0), "frame buffer");
  const std::size_t soundFrames =
      channels > 0 ? sound.size() / static_cast<std::size_t>(channels) : 0;
  for (int k = 0; k < options.frames; ++k) {
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    Check(av_frame_make_writable(w.frame), "writable");
    for (int y = 0; y < options.height; ++y) {
      // linesize can be larger than the pixels of a row need, so rows are located by it and not by
      // the width.
      std::uint8_t* row = w.frame->data[0] + static_cast<std::ptrdiff_t>(y) * w.frame->linesize[0];
      for (int x = 0; x < options.width; ++x) {
        const Rgb colour = options.picture(k, x, y);
        if (cinepak) {
          row[3 * x] = static_cast<std::uint8_t>(colour >> 16);
          row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(colour);
        } else {
          // Takes the top five bits of each channel, red from bits 19 to 23, and stores the low
          // byte first as RGB555LE asks.
          const auto pixel = static_cast<std::uint16_t>(
              (colour >> 19 & 31) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31));
          row[2 * x] = static_cast<std::uint8_t>(pixel);
          row[2 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
        }
      }
    }
    w.frame->pts = k;
    Check(avcodec_send_frame(w.encoder, w.frame), "encode");
    w.Drain(video);
    if (audio == nullptr) continue;
    // The same split as in the uncompressed writer: at 22050 Hz and 15 fps, frame 1 gets sample
    // frames 1470 to 2939.
    const auto begin = std::min<std::size_t>(
        static_cast<std::size_t>(static_cast<std::int64_t>(k) * options.soundRate / options.fps),
        soundFrames);
    const auto end =
        std::min<std::size_t>(static_cast<std::size_t>(static_cast<std::int64_t>(k + 1) *
                                                       options.soundRate / options.fps),
                              soundFrames);
    if (begin == end) continue;
    // Two bytes a sample: 1470 stereo frames are 5,880 bytes.
    const auto bytes = static_cast<int>((end - begin) * static_cast<std::size_t>(channels) * 2);
    Check(av_new_packet(w.packet, bytes), "sound packet");
    std::memcpy(w.packet->data, sound.data() + begin * static_cast<std::size_t>(channels),
                static_cast<std::size_t>(bytes));
    // Sound timestamps count sample frames, the 1/soundRate unit given to the stream above.
    w.packet->pts = static_cast<std::int64_t>(begin);
    w.packet->dts = w.packet->pts;
    w.packet->duration = static_cast<std::int64_t>(end - begin);
    w.packet->stream_index = audio->index;
    Check(av_interleaved_write_frame(w.output, w.packet), "write sound");
  }
  // A null frame tells the encoder that no more pictures come, so Drain can collect those it held
  // back. This must happen before the trailer closes the file.
  Check(avcodec_send_frame(w.encoder, nullptr), "flush");
  w.Drain(video);
  Check(av_write_trailer(w.output), "trailer");
  // Pushes what is left in the I/O buffer into w.file before its bytes are taken.
  avio_flush(w.io);
  return std::move(w.file.bytes);
}

}  // namespace qrvtools

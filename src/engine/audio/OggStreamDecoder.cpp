/*
 * Turns pushed bytes into interleaved float frames through libogg and libvorbis, driven from the
 * pulling end. Push only stores bytes; Pull returns samples already decoded and otherwise asks for
 * one more packet, which in turn asks for a page when the current link has none left. A page that
 * starts a logical stream replaces the link's codec state, and three header packets must pass
 * before audio is decoded. Errors end in Fail, whose stored text stops both Push and Pull.
 */
#include "engine/audio/OggStreamDecoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine {

// The library state of one link plus the sync buffer, which outlives links. The flags record which
// parts are initialised, so EndLink clears just those.
struct OggStreamDecoder::Codec {
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  bool inLink = false;     // stream, info and comment are set up
  int headers = 0;         // header packets read; 3 = audio follows
  bool synthesis = false;  // dsp and block are set up
  bool sawPage = false;
};

OggStreamDecoder::OggStreamDecoder() : codec_(std::make_unique<Codec>()) { ogg_sync_init(&codec_->sync); }

OggStreamDecoder::~OggStreamDecoder() {
  EndLink();
  ogg_sync_clear(&codec_->sync);
}

void OggStreamDecoder::Push(const std::uint8_t* data, std::size_t size) {
  if (Failed() || size == 0) return;
  char* buffer = ogg_sync_buffer(&codec_->sync, static_cast<long>(size));
  if (!buffer) return Fail("out of memory");
  std::memcpy(buffer, data, size);
  // Only now do the copied bytes count as input; ogg_sync_buffer merely made room for them.
  ogg_sync_wrote(&codec_->sync, static_cast<long>(size));
}

int OggStreamDecoder::Pull(std::span<float> out) {
  while (!Failed() && out.size() >= static_cast<std::size_t>(MaxChannels)) {
    if (codec_->synthesis) {
      float** pcm = nullptr;
      int ready = vorbis_synthesis_pcmout(&codec_->dsp, &pcm);
      if (ready > 0) {
        const int channels = codec_->info.channels;
        // At least one frame, since out holds MaxChannels floats or more and HeaderPacket refuses
        // links with more channels. For stereo, 2048 floats give room for 1024 frames.
        const auto room =
            static_cast<int>(std::min<std::size_t>(out.size() / static_cast<std::size_t>(channels), INT_MAX));
        const int frames = std::min(ready, room);
        for (int i = 0; i < frames; ++i)
          for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i * channels + c)] = pcm[c][i];
        // Marks just the copied frames as used; the rest stays in the codec for the next pull.
        vorbis_synthesis_read(&codec_->dsp, frames);
        // Set here and not when headers are read, so the rate and channels keep describing the
        // last frames returned while a new link is being set up.
        rate_ = static_cast<int>(codec_->info.rate);
        channels_ = channels;
        return frames;
      }
    }
    // Reached only when no decoded samples are left, so a new link cannot discard the old one's
    // tail. Headers and the first audio packet yield no samples, and the loop simply goes on.
    if (!NextPacket()) return 0;
  }
  return 0;
}

// Feeds the next packet of the current link to the codec; false when bytes are missing.
bool OggStreamDecoder::NextPacket() {
  for (;;) {
    if (codec_->inLink) {
      ogg_packet packet;
      int got = ogg_stream_packetout(&codec_->stream, &packet);
      if (got < 0) {
        ++holes_;  // a page of this link was lost
        continue;
      }
      if (got > 0) {
        if (codec_->headers < 3) {
          HeaderPacket(&packet);
        } else {
          AudioPacket(&packet);
        }
        return !Failed();
      }
    }
    if (!NextPage()) return false;
  }
}

// Hands the next page to its link; a first page begins a new link.
bool OggStreamDecoder::NextPage() {
  ogg_page page;
  for (;;) {
    // Zero asks for more bytes, a negative result is the number of bytes skipped in search of a
    // page, and a positive one is a page.
    long got = ogg_sync_pageseek(&codec_->sync, &page);
    if (got == 0) return false;
    if (got < 0) {
      bytesSincePage_ += static_cast<std::size_t>(-got);
      if (codec_->sawPage) ++holes_;
      if (bytesSincePage_ > MaxBytesWithoutPage) Fail("not an Ogg stream");
      if (Failed()) return false;
      continue;
    }
    bytesSincePage_ = 0;
    codec_->sawPage = true;
    if (ogg_page_bos(&page)) BeginLink(ogg_page_serialno(&page));
    // Drops pages of other streams, and everything before the first starting page when the bytes
    // begin mid-stream.
    if (!codec_->inLink || ogg_page_serialno(&page) != codec_->stream.serialno) continue;
    ogg_stream_pagein(&codec_->stream, &page);
    return true;
  }
}

void OggStreamDecoder::BeginLink(int serial) {
  EndLink();
  ogg_stream_init(&codec_->stream, serial);
  vorbis_info_init(&codec_->info);
  vorbis_comment_init(&codec_->comment);
  codec_->inLink = true;
  codec_->headers = 0;
}

// Does nothing when no link is open. The decoder state refers to info, so it is cleared before
// info.
void OggStreamDecoder::EndLink() {
  Codec& c = *codec_;
  if (c.synthesis) {
    vorbis_block_clear(&c.block);
    vorbis_dsp_clear(&c.dsp);
    c.synthesis = false;
  }
  if (c.inLink) {
    vorbis_comment_clear(&c.comment);
    vorbis_info_clear(&c.info);
    ogg_stream_clear(&c.stream);
    c.inLink = false;
  }
}

void OggStreamDecoder::HeaderPacket(void* packet) {
  Codec& c = *codec_;
  if (vorbis_synthesis_headerin(&c.info, &c.comment, static_cast<ogg_packet*>(packet)) < 0)
    return Fail(c.headers == 0 ? "not a Vorbis stream" : "damaged Vorbis headers");
  // The first header already carries the channel count, so an unsupported link fails before any
  // decoder is set up.
  if (c.headers == 0 && (c.info.channels < 1 || c.info.channels > MaxChannels))
    return Fail("unsupported Vorbis stream: " + std::to_string(c.info.channels) + " channels");
  if (++c.headers < 3) return;
  if (vorbis_synthesis_init(&c.dsp, &c.info) != 0) return Fail("unsupported Vorbis stream");
  vorbis_block_init(&c.dsp, &c.block);
  c.synthesis = true;
  ++links_;
}

void OggStreamDecoder::AudioPacket(void* packet) {
  Codec& c = *codec_;
  if (vorbis_synthesis(&c.block, static_cast<ogg_packet*>(packet)) == 0) {
    // Adds the decoded block to dsp, where Pull finds the finished samples.
    vorbis_synthesis_blockin(&c.dsp, &c.block);
  } else {
    ++holes_;  // a damaged packet: its samples are skipped
  }
}

void OggStreamDecoder::Fail(std::string error) {
  // Keeps the first error. The text must not be empty, because Failed tests just that.
  if (error_.empty()) error_ = std::move(error);
}

}  // namespace engine

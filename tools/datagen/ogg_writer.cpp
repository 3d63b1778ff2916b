// The libvorbisenc encoding loop: analysis blocks in, Ogg pages out, into
// memory; the file is written once the stream is complete.
#include "ogg_writer.h"

#include "report.h"
#include "whole_file.h"

#include <vorbis/vorbisenc.h>

#include <string>

namespace {

constexpr int stream_serial = 0x4B4C5641; // fixed, for identical output
// This is the number of frames handed to the encoder per buffer; only the last chunk is shorter.
constexpr int chunk_frames = 1024;

// With flush set, a page is forced out even when it is partly full. Pageout only yields full
// pages. The loop drains until no page is left.
void append_pages(std::string* out, ogg_stream_state* os, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        out->append(reinterpret_cast<const char*>(page.header),
                    static_cast<size_t>(page.header_len));
        out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// The encoder objects are set up in the order info, comment, dsp, block, stream, and cleared in
// reverse at the end. When VBR setup fails, only the info has been initialised, so it alone is
// cleared.
bool encode(std::string* out, const Track& track, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The encoder is always set to two channels, which are filled below from the track's left and
    // right.
    if (vorbis_encode_init_vbr(&vi, 2, track.rate(), quality) != 0) {
        vorbis_info_clear(&vi);
        report_error("vorbis: unsupported encoder settings");
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Tidemoor");
    vorbis_comment_add_tag(&vc, "ARTIST", "Orvane Demos");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, stream_serial);

    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    // The headers end on a page of their own, as decoders expect.
    append_pages(out, &os, true);

    int pos = 0;
    bool eos = false;
    while (!eos) {
        // n is the smaller of the remaining frames and the chunk size. For 2500 frames that gives
        // 1024, 1024, 452, and then 0.
        const int n = track.frames() - pos < chunk_frames ? track.frames() - pos : chunk_frames;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                buf[0][i] = track.left()[pos + i];
                buf[1][i] = track.right()[pos + i];
            }
            vorbis_analysis_wrote(&vd, n);
            pos += n;
        } else {
            vorbis_analysis_wrote(&vd, 0); // end of stream
        }
        // Each finished block is analysed and passed to the bitrate manager. The manager then
        // yields zero or more packets, which go into the stream.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                append_pages(out, &os, false);
                // After the zero-length write, the loop keeps draining until a packet carries the
                // end-of-stream flag.
                if (packet.e_o_s) {
                    eos = true;
                }
            }
        }
    }
    // The final flush writes out the last, partly filled page.
    append_pages(out, &os, true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

} // namespace

bool write_ogg_vorbis(const std::string& path, const Track& track, float quality) {
    std::string bytes;
    if (!encode(&bytes, track, quality)) {
        report_error("failed to write %s", path.c_str());
        return false;
    }
    // The file is written only after the whole stream has been encoded into memory.
    return write_whole_file(path, bytes);
}

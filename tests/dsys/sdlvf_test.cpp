#include "dsys/sdlvf.h"
#include "dsys/sdlvf_internal.h"

#include "common/timer.h"
#include "support/fake_clock.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "support/vorbis_tones.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Bytes of one callback buffer: the module asks for 2048 samples of 16 bits.
int device_bytes(int channels) {
    return 2048 * channels * 2;
}

// What libvorbisfile decodes from a file, one string per logical bitstream in
// the order met. Decoder errors are skipped, as a player would; with
// stop_at_error the decode ends at the first one instead.
struct Decoded {
    std::vector<std::string> links;
    int errors = 0;
    std::string all() const {
        std::string s;
        for (const std::string& l : links) {
            s += l;
        }
        return s;
    }
};

Decoded decode(const std::string& path, bool stop_at_error = false) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return d;
    }
    char chunk[4096];
    int section = -1;
    while (d.errors < 10000) {
        int now = -1;
        const long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &now);
        if (got < 0) {
            ++d.errors;
            if (stop_at_error) {
                break;
            }
            continue;
        }
        if (got == 0) {
            break;
        }
        if (d.links.empty() || now != section) {
            d.links.emplace_back();
            section = now;
        }
        d.links.back().append(chunk, got);
    }
    ov_clear(&vf);
    return d;
}

bool all_zero(const std::string& s, size_t from, size_t to) {
    return s.find_first_not_of('\0', from) >= to;
}

// The disk driver writes whole buffers of silence while the device is paused,
// then the played bytes, then silence until the device is closed.
testing::AssertionResult played(const std::string& raw, const std::string& pcm, int buffer) {
    if (pcm.empty()) {
        return testing::AssertionFailure() << "nothing decoded";
    }
    const size_t first = raw.find_first_not_of('\0');
    if (first == std::string::npos) {
        return testing::AssertionFailure() << "only silence in " << raw.size() << " bytes";
    }
    const size_t start = first - first % buffer;
    if (raw.size() < start + pcm.size()) {
        return testing::AssertionFailure() << raw.size() - start << " bytes played after " << start
                                           << " of silence, " << pcm.size() << " decoded";
    }
    for (size_t i = 0; i < pcm.size(); ++i) {
        if (raw[start + i] != pcm[i]) {
            return testing::AssertionFailure()
                   << "played byte " << i << " of " << pcm.size() << " differs from the decoder's";
        }
    }
    if (!all_zero(raw, start + pcm.size(), raw.size())) {
        return testing::AssertionFailure() << "sound after the " << pcm.size() << " decoded bytes";
    }
    return testing::AssertionSuccess();
}

int open_fds() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Page headers as a damaged or hostile tail holds them: "OggS", version 0,
// 255 lacing values of 255, and a checksum that fails. Each claims a page of
// 65307 bytes, so only those at least that far from the end of the file have
// room for their page and cost the search a try.
constexpr int fake_header_size = 27 + 255;
constexpr int fake_page_size = fake_header_size + 255 * 255;
constexpr int fake_headers_without_room = (fake_page_size - 1) / fake_header_size;

std::string fake_page_headers(int count) {
    std::string header("OggS", 4);
    header += std::string(22, '\0');
    header.replace(22, 4, "\xde\xad\xbe\xef");
    header += '\xff';
    header += std::string(255, '\xff');
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += header;
    }
    return all;
}

class SdlvfTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        play_into("out1.raw");
    }
    void TearDown() override {
        sdlvf_done();
        SDL_Quit();
    }

    // The file that the next opening of the device writes to.
    void play_into(const char* name) { setenv("SDL_DISKAUDIOFILE", dir.file(name).c_str(), 1); }

    std::string fixture(const char* name, const std::string& bytes) {
        EXPECT_FALSE(bytes.empty()) << "encoding " << name;
        write_file(dir.file(name), bytes);
        return dir.file(name);
    }

    // Polls as the demo's frames do until the status is not 0.
    static int wait_for_status() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const int status = sdlvf_check();
            if (status != SDLVF_PLAYING) {
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    // Waits until the callback asks for the device to be reopened; false when
    // the track ends (or nothing happens) instead.
    static bool wait_for_reopen() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (audio_reopen.load()) {
                return true;
            }
            if (audio_stopped.load()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TempDir dir;
};

TEST_F(SdlvfTest, StatusTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "playing audio"},
        {1, "audio playback has been stopped"},
        {2, "could not open input file for reading"},
        {3, "input file does not appear to be an valid bitstream"},
        {4, "unable to get information about the current logical bitstream"},
        {5, "unable to open the audio device"},
        {6, "unknown audio error"},
        {-1, "unknown audio error"},
        {INT_MAX, "unknown audio error"},
        {INT_MIN, "unknown audio error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(sdlvf_strerror(c.code), c.text);
    }
}

TEST_F(SdlvfTest, PlaysATrackToItsEnd) {
    const std::string path = fixture("short.ogg", encode_tones({{44100, 2, 13000}}));
    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    play_into("out2.raw");
    EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
    EXPECT_EQ(sdlvf_check(), SDLVF_STOPPED);
    sdlvf_done();

    EXPECT_TRUE(played(read_file(dir.file("out1.raw")), decode(path).all(), device_bytes(2)));
    EXPECT_FALSE(file_exists(dir.file("out2.raw")));
}

// The second link's first bytes must play first on the device reopened at its
// rate, and none of them on the first device.
TEST_F(SdlvfTest, ChainedFileReopensTheDeviceForTheNextLink) {
    const std::string path =
        fixture("chained.ogg", encode_tones({{44100, 2, 11025}, {22050, 1, 6000}}));
    const Decoded pcm = decode(path);
    ASSERT_EQ(pcm.links.size(), 2u);

    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    play_into("out2.raw");
    EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
    sdlvf_done();

    EXPECT_TRUE(played(read_file(dir.file("out1.raw")), pcm.links[0], device_bytes(2)));
    EXPECT_TRUE(played(read_file(dir.file("out2.raw")), pcm.links[1], device_bytes(1)));
}

// Each link plays on a device opened for its own format, in order, whatever
// the sizes of the frames on either side of the change. The first links are
// long enough that the callback which meets the change has less than one
// frame of the next link left to fill: 2045 mono frames past a whole number
// of 2048-sample buffers leave 6 bytes, 2046 stereo ones 8.
TEST_F(SdlvfTest, ChainedLinksOfOtherChannelCountsAllPlayInOrder) {
    struct Case {
        const char* name;
        std::vector<ToneLink> links;
    };
    const Case cases[] = {
        {"mono 22.05 kHz, then 6 channels at 48 kHz",
         {{22050, 1, 9 * 2048 + 2045}, {48000, 6, 20000}}},
        {"6 channels at 48 kHz, then mono 22.05 kHz", {{48000, 6, 20000}, {22050, 1, 20000}}},
        {"stereo, 6 channels, mono",
         {{44100, 2, 9 * 2048 + 2046}, {48000, 6, 9000}, {22050, 1, 9000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fixture("chained.ogg", encode_tones(c.links));
        const Decoded pcm = decode(path);
        ASSERT_EQ(pcm.links.size(), c.links.size());

        // SDL's disk driver truncates its file at every opening of the device.
        play_into("link0.raw");
        ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
        for (size_t i = 1; i < c.links.size(); ++i) {
            ASSERT_TRUE(wait_for_reopen()) << "link " << i;
            play_into(("link" + std::to_string(i) + ".raw").c_str());
            ASSERT_EQ(sdlvf_check(), SDLVF_PLAYING) << "link " << i;
        }
        EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
        sdlvf_done();
        for (size_t i = 0; i < c.links.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(played(read_file(dir.file(("link" + std::to_string(i) + ".raw").c_str())),
                               pcm.links[i], device_bytes(c.links[i].channels)));
        }
    }
}

// A rate outside what a device plays would make SDL wait for buffers of
// thousands of seconds: such a stream is refused as the device refuses it.
TEST_F(SdlvfTest, StreamRateOutsideWhatADevicePlaysIsRefused) {
    struct Case {
        const char* name;
        std::vector<ToneLink> links;
        int status;
    };
    const Case cases[] = {
        {"1 Hz", {{1, 1, 4}}, SDLVF_ERR_DEVICE},
        {"7999 Hz", {{7999, 1, 4000}}, SDLVF_ERR_DEVICE},
        {"8000 Hz", {{8000, 1, 4000}}, SDLVF_PLAYING},
        {"192000 Hz", {{192000, 2, 4000}}, SDLVF_PLAYING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fixture("rate.ogg", encode_tones(c.links));
        EXPECT_EQ(sdlvf_init(path.c_str()), c.status);
        if (c.status == SDLVF_PLAYING) {
            EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
        } else {
            EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
            EXPECT_EQ(sdlvf_check(), SDLVF_PLAYING);
        }
        sdlvf_done();
    }

    // A second link at such a rate is refused when the device is reopened.
    const std::string path = fixture("rate.ogg", encode_tones({{22050, 1, 4000}, {1, 1, 4}}));
    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    EXPECT_EQ(wait_for_status(), SDLVF_ERR_DEVICE);
}

TEST_F(SdlvfTest, FailedReopenIsReported) {
    // SDL plays 1, 2, 4 or 6 channels.
    const std::string path =
        fixture("chained.ogg", encode_tones({{44100, 2, 6000}, {44100, 3, 6000}}));
    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    EXPECT_EQ(wait_for_status(), SDLVF_ERR_DEVICE);
}

// Each failure keeps its reason in words for the caller's message.
TEST_F(SdlvfTest, TracksThatCannotStart) {
    const std::string tone = encode_tones({{22050, 2, 4000}});
    enum Kind {
        missing,
        regular,
        fifo,
        directory,
        device_link
    };
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        int status;
        std::string reason; // "" for SDL's own text
    };
    const Case cases[] = {
        {"missing.ogg", "", missing, SDLVF_ERR_FILE, "No such file or directory"},
        {"empty.ogg", "", regular, SDLVF_ERR_STREAM, "the file holds no Vorbis data"},
        {"text.ogg", "this is a plain text file, not an Ogg stream\n", regular, SDLVF_ERR_STREAM,
         "the file holds no Vorbis data"},
        {"headers_cut.ogg", tone.substr(0, 200), regular, SDLVF_ERR_STREAM,
         "the file holds no Vorbis data"},
        {"three_channels.ogg", encode_tones({{22050, 3, 4000}}), regular, SDLVF_ERR_DEVICE, ""},
        {"rate.ogg", encode_tones({{1, 1, 4}}), regular, SDLVF_ERR_DEVICE,
         "a sample rate of 1 Hz is outside 8000..192000 Hz"},
        {"fifo.ogg", "", fifo, SDLVF_ERR_FILE, "not a regular file"},
        {"directory.ogg", "", directory, SDLVF_ERR_FILE, "Is a directory"},
        {"zero.ogg", "", device_link, SDLVF_ERR_FILE, "not a regular file"},
        // One header more than the search tries stands before the track's
        // last page.
        {"fake_pages.ogg",
         tone + fake_page_headers(fake_headers_without_room + sdlvf_max_page_tries), regular,
         SDLVF_ERR_STREAM,
         "no whole Ogg page among the last " + std::to_string(sdlvf_max_page_tries) +
             " page headers in the file: their checksums fail"},
        {"only_fake_pages.ogg", fake_page_headers(fake_headers_without_room + 10), regular,
         SDLVF_ERR_STREAM, "the file holds no Vorbis data"},
    };
    const SpecialFile kinds[] = {SpecialFile::fifo, SpecialFile::fifo, SpecialFile::fifo,
                                 SpecialFile::directory, SpecialFile::device_link};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == regular) {
            write_file(dir.file(c.name), c.bytes);
        } else if (c.kind != missing) {
            ASSERT_TRUE(make_special_file(dir.file(c.name), kinds[c.kind]));
        }
        const int fds = open_fds();
        EXPECT_EQ(sdlvf_init(dir.file(c.name).c_str()), c.status);
        EXPECT_EQ(sdlvf_reason(), c.reason.empty() ? std::string(SDL_GetError()) : c.reason);
        EXPECT_EQ(open_fds(), fds) << "the track's file stays open";
        EXPECT_LT(decoder_end(), 0) << "a decoder is open";
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(sdlvf_check(), SDLVF_PLAYING);
        }
        sdlvf_done();
        sdlvf_done();
    }
}

// The decoder sees the file up to a bound: a track followed by gigabytes
// (here a sparse file's zeros), which the open would scan back over for
// hours, opens within seconds and keeps its length.
TEST_F(SdlvfTest, WhatFollowsTheTrackIsReadOnlyUpToABound) {
    const std::string tone = encode_tones({{22050, 1, 11025}});
    const std::string path = fixture("tail.ogg", tone);
    ASSERT_EQ(truncate(path.c_str(), std::int64_t(2) << 30), 0);
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);
    SdlvfProgress progress{};
    ASSERT_TRUE(sdlvf_progress(&progress));
    EXPECT_NEAR(progress.length, 0.5, 1e-9);
    EXPECT_EQ(decoder_end(), static_cast<std::int64_t>(tone.size()));
}

TEST_F(SdlvfTest, TruncatedTrackPlaysUpToTheCut) {
    // Cut halfway through the pages that follow the headers, the first page
    // with a granule position above 0.
    const std::string whole = encode_tones({{44100, 2, 22050}});
    size_t audio = whole.find("OggS");
    while (audio != std::string::npos) {
        long long granule = 0;
        std::memcpy(&granule, whole.data() + audio + 6, sizeof granule);
        if (granule > 0) {
            break;
        }
        audio = whole.find("OggS", audio + 1);
    }
    ASSERT_NE(audio, std::string::npos);
    const std::string path = fixture("cut.ogg", whole.substr(0, (audio + whole.size()) / 2));
    const std::string pcm = decode(path).all();
    ASSERT_FALSE(pcm.empty());
    ASSERT_LT(pcm.size(), decode(fixture("whole.ogg", whole)).all().size());

    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
    sdlvf_done();
    EXPECT_TRUE(played(read_file(dir.file("out1.raw")), pcm, device_bytes(2)));
}

// The offsets of the pages of a generated file, found by their capture
// pattern (which the encoder's packets do not happen to hold).
std::vector<size_t> page_starts(const std::string& ogg) {
    std::vector<size_t> starts;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1)) {
        starts.push_back(at);
    }
    return starts;
}

// Where the last page of the file it was made from that a cut at `size` left
// whole ends.
size_t end_of_whole_pages(const std::string& whole, size_t size) {
    size_t end = 0;
    for (size_t next : page_starts(whole)) {
        if (next > size) {
            return end;
        }
        end = next;
    }
    return whole.size() <= size ? whole.size() : end;
}

// A track is cut when the last page of its file that is whole does not end
// the stream; a torn page after it and whatever follows the track are passed
// over, and the decoder's view of the file ends with that page, so that its
// own search for the last page meets nothing else.
TEST_F(SdlvfTest, CutTrackIsToldByItsLastWholePage) {
    const std::string whole = encode_tones({{44100, 2, 22050}});
    const std::vector<size_t> pages = page_starts(whole);
    ASSERT_GE(pages.size(), 4u);
    ASSERT_GT(whole.size() - pages.back(), 100u) << "the cut must fall inside the last page";
    // The first page of sound follows the headers: a granule position above 0.
    size_t audio = 0;
    for (size_t at : pages) {
        long long granule = 0;
        std::memcpy(&granule, whole.data() + at + 6, sizeof granule);
        if (granule > 0) {
            audio = at;
            break;
        }
    }
    ASSERT_GT(audio, 0u);
    // Capture patterns that start no page: their checksums fail.
    std::string junk;
    for (int i = 0; i < 3; ++i) {
        junk += whole.substr(pages.back(), 40) + std::string(300, 'x');
    }
    const std::string chained = encode_tones({{22050, 1, 3000}, {44100, 2, 3000}});
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;
        const std::string* from; // the whole file it was made from
    };
    const Case cases[] = {
        {"the whole track", whole, false, &whole},
        {"cut in half", whole.substr(0, (audio + whole.size()) / 2), true, &whole},
        {"cut inside its last page", whole.substr(0, whole.size() - 100), true, &whole},
        {"cut after its last but one page", whole.substr(0, pages.back()), true, &whole},
        {"followed by megabytes of zeros", whole + std::string(3 << 20, '\0'), false, &whole},
        {"followed by pieces of pages", whole + junk, false, &whole},
        // The track's last page is the last header the search tries.
        {"followed by fake page headers",
         whole + fake_page_headers(fake_headers_without_room + sdlvf_max_page_tries - 1), false,
         &whole},
        {"a chained file", chained, false, &chained},
        {"a chained file cut inside its last page", chained.substr(0, chained.size() - 100), true,
         &chained},
    };
    // The length a file holds, as its decoder gives it, and where the
    // decoder's view of it ends.
    auto length_of = [&](const std::string& bytes, bool* cut, std::int64_t* view = nullptr) {
        const std::string path = fixture("track.ogg", bytes);
        SdlvfProgress progress{};
        EXPECT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);
        *cut = sdlvf_track_cut();
        if (view) {
            *view = decoder_end();
        }
        // The decoder reads the track from its start.
        EXPECT_TRUE(sdlvf_progress(&progress));
        EXPECT_EQ(progress.position, 0.0);
        sdlvf_done();
        EXPECT_FALSE(sdlvf_track_cut());
        return progress.length;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool cut = false;
        bool whole_cut = true;
        std::int64_t view = -1;
        const double full = length_of(*c.from, &whole_cut);
        const double length = length_of(c.bytes, &cut, &view);
        ASSERT_FALSE(whole_cut);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(view, static_cast<std::int64_t>(end_of_whole_pages(*c.from, c.bytes.size())));
        if (c.cut) {
            EXPECT_GT(length, 0.0);
            EXPECT_LT(length, full);
        } else {
            EXPECT_EQ(length, full);
        }
    }
}

// A long run of decoder errors ends the track where it begins, even though
// sound follows it.
TEST_F(SdlvfTest, RunOfDecoderErrorsEndsTheTrack) {
    const std::string path = fixture(
        "holes.ogg", encode_tone_with_holes({44100, 2, 22050}, 6, 3 * sdlvf_max_decode_errors));
    const Decoded skipping = decode(path);
    const std::string before = decode(path, true).all();
    ASSERT_GE(skipping.errors, 3 * sdlvf_max_decode_errors);
    ASSERT_GT(skipping.all().size(), before.size() + device_bytes(2));

    ASSERT_EQ(sdlvf_init(path.c_str()), SDLVF_PLAYING);
    EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
    sdlvf_done();
    EXPECT_TRUE(played(read_file(dir.file("out1.raw")), before, device_bytes(2)));
}

// A track started while another plays replaces it from its own first byte,
// whatever the old one's callback had held back.
TEST_F(SdlvfTest, InitReplacesAPlayingTrack) {
    const std::string chained =
        fixture("chained.ogg", encode_tones({{22050, 1, 3000}, {44100, 2, 3000}}));
    const std::string next = fixture("next.ogg", encode_tones({{44100, 2, 9000}}));

    ASSERT_EQ(decoder_open(chained.c_str()), SDLVF_PLAYING);
    std::vector<unsigned char> stream(device_bytes(1));
    for (int i = 0; i < 10 && !audio_reopen.load(); ++i) {
        audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    }
    ASSERT_EQ(audio_reopen.load(), 1);

    ASSERT_EQ(sdlvf_init(next.c_str()), SDLVF_PLAYING);
    play_into("out2.raw");
    EXPECT_EQ(wait_for_status(), SDLVF_STOPPED);
    sdlvf_done();
    EXPECT_TRUE(played(read_file(dir.file("out1.raw")), decode(next).all(), device_bytes(2)));
    EXPECT_FALSE(file_exists(dir.file("out2.raw"))) << "the device was reopened";
}

// The callback driven by hand, as SDL would, with no device open: every byte
// it does not fill keeps the marker. The tones stay within half of full scale,
// so no sample's high byte is the marker and the filled part ends at the last
// byte that is not one.
class SdlvfCallbackTest : public SdlvfTest {
protected:
    static constexpr unsigned char marker = 0xa5;

    // One callback into a marked buffer of len bytes.
    std::string run(int len) {
        std::string stream(len, static_cast<char>(marker));
        audio_callback(nullptr, reinterpret_cast<unsigned char*>(stream.data()), len);
        return stream;
    }
    static size_t unmarked(const std::string& s) {
        const size_t end = s.find_last_not_of(static_cast<char>(marker));
        return end == std::string::npos ? 0 : end + 1;
    }
};

TEST_F(SdlvfCallbackTest, EndIsPublishedByTheNextCallback) {
    const std::string path = fixture("short.ogg", encode_tones({{22050, 1, 5000}}));
    const std::string pcm = decode(path).all();
    const int len = device_bytes(1);
    ASSERT_NE(pcm.size() % len, 0u);
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);

    std::string heard;
    while (heard.size() + len <= pcm.size()) {
        const std::string s = run(len);
        ASSERT_EQ(unmarked(s), static_cast<size_t>(len));
        heard += s;
    }
    const std::string last = run(len);
    EXPECT_EQ(unmarked(last), pcm.size() % len);
    heard += last.substr(0, unmarked(last));
    EXPECT_EQ(heard, pcm);
    EXPECT_EQ(audio_stopped.load(), 0);
    EXPECT_EQ(sdlvf_check(), SDLVF_PLAYING);

    EXPECT_EQ(unmarked(run(len)), 0u);
    EXPECT_EQ(sdlvf_check(), SDLVF_STOPPED);
    EXPECT_EQ(unmarked(run(len)), 0u);
    EXPECT_EQ(sdlvf_check(), SDLVF_STOPPED);
}

TEST_F(SdlvfCallbackTest, NewBitstreamIsHeldBackUntilTheDeviceIsReopened) {
    const std::string path =
        fixture("chained.ogg", encode_tones({{22050, 1, 3000}, {44100, 2, 12000}}));
    const Decoded pcm = decode(path);
    ASSERT_EQ(pcm.links.size(), 2u);
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);

    // The first link, up to the callback that meets the second one.
    const int first_len = device_bytes(1);
    std::string heard;
    std::string s;
    for (;;) {
        s = run(first_len);
        ASSERT_EQ(audio_reopen.load(), 0);
        if (heard.size() + first_len > pcm.links[0].size()) {
            break;
        }
        heard += s;
    }
    const size_t tail = pcm.links[0].size() - heard.size();
    heard += s.substr(0, tail);
    EXPECT_EQ(heard, pcm.links[0]);
    const size_t held = unmarked(s) - tail;
    EXPECT_GT(held, 0u);
    EXPECT_TRUE(all_zero(s, tail, tail + held)) << "held-back bytes are silenced";

    EXPECT_EQ(unmarked(run(first_len)), 0u);
    EXPECT_EQ(audio_reopen.load(), 1);
    EXPECT_EQ(audio_stopped.load(), 0);
    EXPECT_EQ(unmarked(run(first_len)), 0u);

    // What reopening the device does to the flags; the new device's buffers
    // hold 2048 stereo samples.
    audio_reopen.store(0);
    heard.clear();
    while (!audio_stopped.load()) {
        s = run(device_bytes(2));
        heard += s.substr(0, unmarked(s));
    }
    EXPECT_EQ(heard.substr(0, held), pcm.links[1].substr(0, held));
    EXPECT_EQ(heard, pcm.links[1]);
}

TEST_F(SdlvfCallbackTest, SeekMovesThePlaybackPosition) {
    EXPECT_LT(sdlvf_seek(0.0), 0) << "nothing open";

    const std::string path = fixture("short.ogg", encode_tones({{44100, 2, 22050}}));
    const size_t total = decode(path).all().size();
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);
    const int len = device_bytes(2);
    run(len);
    run(len);
    EXPECT_LT(sdlvf_seek(10.0), 0) << "past the end";
    EXPECT_EQ(sdlvf_seek(0.0), 0);

    size_t heard = 0;
    while (!audio_stopped.load()) {
        heard += unmarked(run(len));
    }
    EXPECT_EQ(heard, total);
}

TEST_F(SdlvfCallbackTest, ProgressCountsFromTheFirstCallback) {
    SdlvfProgress progress{};
    EXPECT_FALSE(sdlvf_progress(&progress)) << "nothing open";

    // 0.5 s of stereo at 44.1 kHz, 4 bytes a frame.
    const std::string path = fixture("short.ogg", encode_tones({{44100, 2, 22050}}));
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);
    struct RealClockAtEnd {
        ~RealClockAtEnd() { use_real_clock(); }
    } real_clock_at_end;
    use_fake_clock(5000);
    ASSERT_TRUE(sdlvf_progress(&progress));
    EXPECT_EQ(progress.first_callback, time_none);
    EXPECT_EQ(progress.position, 0.0);
    EXPECT_NEAR(progress.length, 0.5, 1e-9);

    const int len = device_bytes(2);
    run(len);
    fake_clock_now += 46;
    run(len);
    ASSERT_TRUE(sdlvf_progress(&progress));
    EXPECT_EQ(progress.first_callback, 5000u);
    EXPECT_NEAR(progress.position, 2.0 * 2048 / 44100, 1e-9);

    // A new track counts from its own first callback.
    sdlvf_done();
    ASSERT_EQ(decoder_open(path.c_str()), SDLVF_PLAYING);
    ASSERT_TRUE(sdlvf_progress(&progress));
    EXPECT_EQ(progress.first_callback, time_none);
    fake_clock_now += 100;
    run(len);
    ASSERT_TRUE(sdlvf_progress(&progress));
    EXPECT_EQ(progress.first_callback, 5146u);
}

} // namespace

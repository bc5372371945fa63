/*
 * Packs sound settings into the bytes of sound records and cuts an MPEG audio file into its Layer
 * III frames. The two record functions turn their arguments straight into bit fields, while
 * splitMp3 walks the file and computes from each header where the next one should start. Nothing
 * is shared between calls.
 */
#include "swfwriter/soundwriter.h"

namespace swfwriter {

uint8_t soundFormat(swf::SoundCodec codec, swf::SoundRate rate, bool sixteenBit, bool stereo) {
    return static_cast<uint8_t>(codec << 4 | rate << 2 | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

Bytes soundInfo(const SoundStyle& s) {
    BitWriter w;
    w.ui8(static_cast<uint8_t>((s.stop ? 0x20 : 0) | (s.noMultiple ? 0x10 : 0) | (s.envelope.empty() ? 0 : 0x08) |
                               (s.loops ? 0x04 : 0) | (s.outPoint ? 0x02 : 0) | (s.inPoint ? 0x01 : 0)));
    // The flag byte tells which fields follow, so an absent one takes no bytes and the order is
    // fixed. An in point of 0 is still written, since the test is for presence.
    if (s.inPoint) w.ui32(*s.inPoint);
    if (s.outPoint) w.ui32(*s.outPoint);
    if (s.loops) w.ui16(*s.loops);
    if (!s.envelope.empty()) {
        w.ui8(static_cast<uint8_t>(s.envelope.size()));
        for (const SoundStyle::Point& p : s.envelope) {
            w.ui32(p.pos44);
            w.ui16(p.left);
            w.ui16(p.right);
        }
    }
    return w.data();
}

Mp3Frames splitMp3(const Bytes& file) {
    static const uint16_t kBitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};     // MPEG 2, 2.5
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    Mp3Frames out;
    size_t i = 0;
    while (i + 4 <= file.size()) {
        const uint8_t* h = &file[i];
        unsigned version = (h[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        unsigned layer = (h[1] >> 1) & 3;    // 1: Layer III
        unsigned bitrate = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 ||
            rateIndex == 3) {
            ++i;  // an ID3 tag or junk before the frames
            continue;
        }
        bool mpeg1 = version == 3;
        uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        // An MPEG 1 frame of 128 kbit/s at 44100 Hz takes 144 * 1000 * 128 / 44100 = 417 bytes,
        // rounded down, or 418 with the padding bit.
        size_t length = (mpeg1 ? 144 : 72) * 1000u * kBitrates[mpeg1 ? 0 : 1][bitrate] / rate + ((h[2] >> 1) & 1);
        // A last frame that is cut short is dropped.
        if (i + length > file.size()) break;
        out.frames.emplace_back(file.begin() + i, file.begin() + i + length);
        // These describe the last frame found and stay zero when there is none.
        out.samplesPerFrame = mpeg1 ? 1152 : 576;
        out.rate = rate;
        out.stereo = (h[3] >> 6) != 3;
        i += length;
    }
    return out;
}

}  // namespace swfwriter

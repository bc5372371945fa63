// Bounded bit and byte reading.
#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/records.h"
#include "swfwriter/records.h"

#include <gtest/gtest.h>

using swf::BitReader;

// Runs small hand-built byte arrays through BitReader, then feeds records packed by the swfwriter
// functions back through the swf readers. Each read starts where the last one stopped, so the
// order of the calls is part of the expected result. In this first case 0xD4 is 1101 0100, split
// from the top bit into 1, 101 and 0100.
TEST(BitReader, BitFieldsSignExtensionAndAlignment) {
    const uint8_t data[] = {0xD4, 0xFF, 0x80, 0x00, 0x01, 0x34, 0x12};
    BitReader r(data, sizeof data);
    EXPECT_EQ(r.ub(1), 1u);
    EXPECT_EQ(r.sb(3), -3);  // 101
    EXPECT_EQ(r.ub(0), 0u);  // a zero-width field reads nothing
    EXPECT_EQ(r.ub(4), 0x4u);
    EXPECT_EQ(r.sb(4), -1);       // 1111
    EXPECT_EQ(r.ui8(), 0x80);     // aligned: the rest of 0xFF is dropped
    EXPECT_EQ(r.sb(16), 0x0001);  // crosses bytes 0x00 0x01
    // Byte-wise values are little-endian, 0x34 0x12 giving 0x1234, while the bit field above took
    // its high byte first.
    EXPECT_EQ(r.ui16(), 0x1234);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

TEST(BitReader, ReadingPastTheEndFailsAndYieldsZero) {
    const uint8_t data[] = {0xFF, 0xFF, 0xFF};
    BitReader r(data, sizeof data);
    EXPECT_EQ(r.ui16(), 0xFFFF);
    // One byte is left, too few for 16 bits: the result is zero, not a partial value.
    EXPECT_EQ(r.ui16(), 0u);
    EXPECT_FALSE(r.ok());
    // Failure sticks: the third byte was never consumed, yet later reads give zero and nothing
    // remains.
    EXPECT_EQ(r.ui8(), 0u);
    EXPECT_EQ(r.ub(8), 0u);
    EXPECT_EQ(r.remaining(), 0u);

    BitReader s(data, sizeof data);
    EXPECT_EQ(s.string(), "");  // no terminator in the data
    EXPECT_FALSE(s.ok());

    BitReader t(data, sizeof data);
    // Asking for 4 of 3 bytes fails the parent and hands back an empty reader, not a shortened
    // one.
    BitReader inner = t.sub(4);
    EXPECT_FALSE(t.ok());
    EXPECT_EQ(inner.remaining(), 0u);
    EXPECT_EQ(inner.ui8(), 0u);
}

TEST(BitReader, EncodedU32StringsAndFixedPoint) {
    const uint8_t data[] = {0x85, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'h', 'i', 0, 0x80, 0x07, 0x00, 0xFF};
    BitReader r(data, sizeof data);
    // Seven bits per byte, lowest group first: 0x85 0x01 is 5 + (1 << 7) = 133.
    EXPECT_EQ(r.encodedU32(), 133u);
    EXPECT_EQ(r.encodedU32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.string(), "hi");
    // Signed little-endian 8.8: 0x0780 / 256 = 7.5, and 0xFF00 is -256 / 256 = -1.
    EXPECT_DOUBLE_EQ(r.fixed8(), 7.5);
    EXPECT_DOUBLE_EQ(r.fixed8(), -1.0);
    EXPECT_TRUE(r.ok());
}

// The writer's records come back field for field.
TEST(Records, WrittenRecordsReadBack) {
    struct Case {
        swfwriter::Matrix m;
    } cases[] = {
        {swfwriter::Matrix()},
        {swfwriter::Matrix::translate(-300, 450)},
        {swfwriter::Matrix::transform(2.5, 0.5, 0.7, 123456, -98765)},
        {swfwriter::Matrix::transform(0, 0, 0, 0, 0)},  // scale 0: legal, collapses
    };
    for (const Case& c : cases) {
        swfwriter::BitWriter w;
        writeMatrix(w, c.m);
        writeRect(w, swfwriter::Rect{-5, 16000, 7, 12000});
        swfwriter::CxForm cx;
        // Multipliers are stored in 1/256 steps, so -512 reads back as -2; the added terms are not
        // scaled.
        cx.mult[0] = -512;
        cx.add[1] = 255;
        cx.add[3] = -128;
        writeCxForm(w, cx, true);
        writeCxForm(w, cx, false);
        const swfwriter::Bytes& b = w.data();
        BitReader r(b.data(), b.size());
        swf::Matrix m = swf::readMatrix(r);
        EXPECT_NEAR(m.a, c.m.a, 1e-4);
        EXPECT_NEAR(m.b, c.m.b, 1e-4);
        EXPECT_NEAR(m.c, c.m.c, 1e-4);
        EXPECT_NEAR(m.d, c.m.d, 1e-4);
        EXPECT_EQ(m.tx, c.m.tx);
        EXPECT_EQ(m.ty, c.m.ty);
        swf::TwipRect rect = swf::readRect(r);
        EXPECT_EQ(rect.xmin, -5);
        EXPECT_EQ(rect.xmax, 16000);
        EXPECT_EQ(rect.ymin, 7);
        EXPECT_EQ(rect.ymax, 12000);
        swf::ColorTransform withAlpha = swf::readCxForm(r, true);
        EXPECT_FLOAT_EQ(withAlpha.mult[0], -2.f);
        EXPECT_FLOAT_EQ(withAlpha.mult[1], 1.f);
        EXPECT_FLOAT_EQ(withAlpha.add[1], 255.f);
        EXPECT_FLOAT_EQ(withAlpha.add[3], -128.f);
        swf::ColorTransform noAlpha = swf::readCxForm(r, false);
        EXPECT_FLOAT_EQ(noAlpha.mult[0], -2.f);
        // The add of -128 is lost without alpha, leaving the neutral add 0 and multiplier 1.
        EXPECT_FLOAT_EQ(noAlpha.add[3], 0.f);
        EXPECT_FLOAT_EQ(noAlpha.mult[3], 1.f);
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.atEnd());
    }
}

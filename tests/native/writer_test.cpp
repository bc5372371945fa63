// The SWF writer: bit widths, the byte layout of records and tags (expected bytes worked out
// by hand from the record layouts), and whole files.
#include "swfwriter/moviewriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace swfwriter;

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. The bytes
// expected from it include the zero bits that fill up the last byte.
Bytes recordBytes(void (*write)(BitWriter&)) {
    BitWriter w;
    write(w);
    return w.data();
}

}  // namespace

TEST(BitWidths, SmallestFieldThatHoldsTheValues) {
    struct Case {
        int32_t value;
        unsigned signedWidth;
    } cases[] = {{0, 0},    {1, 2},      {-1, 1},      {255, 9},        {-256, 9},
                 {256, 10}, {16000, 15}, {-16384, 15}, {INT32_MAX, 32}, {INT32_MIN, 32}};
    // A signed field needs a sign bit on top of the magnitude: 255 takes 8 + 1 = 9 bits, while
    // -256 still fits in 9 and 256 needs 10. Zero takes no bits at all.
    for (const Case& c : cases) EXPECT_EQ(signedBits({c.value}), c.signedWidth) << c.value;
    // The widest value decides for the whole list: -100 needs 8 bits, whose range is -128 to 127.
    EXPECT_EQ(signedBits({3, -100, 7}), 8u);
    EXPECT_EQ(unsignedBits(0), 0u);
    EXPECT_EQ(unsignedBits(1), 1u);
    EXPECT_EQ(unsignedBits(255), 8u);
    EXPECT_EQ(unsignedBits(256), 9u);
}

TEST(BitWriter, PacksFieldsFromTheHighBitAndAlignsBytes) {
    BitWriter w;
    w.ub(1, 1);
    w.sb(-2, 3);  // 110
    w.ui8(0xAB);  // aligns first: 1110 0000
    // 101 is padded to 1010 0000 (0xA0), because ui16 aligns before it writes its low byte and
    // then its high byte.
    w.ub(0x5, 3);
    w.ui16(0x1234);
    w.string("ok");
    EXPECT_EQ(w.data(), (Bytes{0xE0, 0xAB, 0xA0, 0x34, 0x12, 'o', 'k', 0}));
}

TEST(Records, RectMatrixAndColourTransformLayouts) {
    // Five bits give the field width, 15 for 16000, followed by four fields: 5 + 4 * 15 = 65 bits,
    // hence nine bytes.
    EXPECT_EQ(recordBytes([](BitWriter& w) {
                  writeRect(w, Rect{0, 16000, 0, 12000});
              }),
              (Bytes{0x78, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x17, 0x70, 0x00}));
    // Two zero flags for scale and rotation, the width 10 in five bits, then -300 and 450 in ten
    // bits each: 27 bits in four bytes.
    EXPECT_EQ(recordBytes([](BitWriter& w) { writeMatrix(w, Matrix::translate(-300, 450)); }),
              (Bytes{0x15, 0x6A, 0x38, 0x40}));
    // Scale and rotation are 16.16 fixed point, each pair with its own width: 2.0 is 0x20000 and
    // needs 19 bits, 0.25 is 0x4000 and needs 16. The b term is written before c, and the
    // translation takes 5 bits per value.
    EXPECT_EQ(recordBytes([](BitWriter& w) {
                  Matrix m;
                  m.a = 2.0;
                  m.d = 0.5;
                  m.b = 0.25;
                  m.c = -0.25;
                  m.tx = -10;
                  m.ty = 7;
                  writeMatrix(w, m);
              }),
              (Bytes{0xCD, 0x00, 0x00, 0x08, 0x00, 0x0C, 0x10, 0x00, 0x30, 0x00, 0x0B, 0x63, 0x80}));
    // Multipliers are in 256ths, so the untouched 256 sets the width to 10 bits. The add flag
    // comes first and is 0, the multiply flag is 1, and four terms follow.
    EXPECT_EQ(recordBytes([](BitWriter& w) {
                  CxForm cx;
                  cx.mult[1] = 0;
                  cx.mult[3] = 64;
                  writeCxForm(w, cx, true);
              }),
              (Bytes{0x69, 0x00, 0x00, 0x10, 0x01, 0x00}));
    // Only the add terms are present here, in 9 bits because of -255: 6 + 3 * 9 = 33 bits, so five
    // bytes.
    EXPECT_EQ(recordBytes([](BitWriter& w) {
                  CxForm cx;
                  cx.add[0] = -255;
                  cx.add[2] = 100;
                  cx.add[3] = 99;  // no alpha terms in CXFORM: ignored
                  writeCxForm(w, cx, false);
              }),
              (Bytes{0xA6, 0x02, 0x00, 0x32, 0x00}));
    // The identity transform and matrix are as short as they can be.
    EXPECT_EQ(recordBytes([](BitWriter& w) { writeCxForm(w, CxForm(), true); }), (Bytes{0x00}));
    EXPECT_EQ(recordBytes([](BitWriter& w) { writeMatrix(w, Matrix()); }), (Bytes{0x00}));
}

TEST(TagStream, ShortAndLongHeaders) {
    TagStream s;
    s.showFrame();
    // 62 is the longest body a short header can state; the value 63 in the low six bits announces
    // a 32-bit length instead. The last tag asks for the long form despite its one-byte body.
    s.tag(swf::kTagDefineShape, Bytes(62, 0xEE));
    s.tag(swf::kTagDefineShape, Bytes(63, 0xEE));
    s.tag(swf::kTagDefineShape, Bytes(1, 0xEE), true);
    const Bytes& b = s.bytes();
    ASSERT_EQ(b.size(), 2u + 2 + 62 + 6 + 63 + 6 + 1);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 2), (Bytes{0x40, 0x00}));
    EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 4), (Bytes{0xBE, 0x00}));  // 2 << 6 | 62
    // The offsets add up from the parts before: 2 + 2 + 62 = 66 for this header, then 66 + 6 + 63
    // = 135 for the next.
    EXPECT_EQ(Bytes(b.begin() + 66, b.begin() + 72), (Bytes{0xBF, 0x00, 63, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 135, b.begin() + 141), (Bytes{0xBF, 0x00, 1, 0, 0, 0}));
    EXPECT_EQ(s.frameCount(), 1);
}

TEST(Movie, HeaderCountsFramesAndCompressedBodyMatchesPlainOne) {
    Movie m(10, Rect{0, 16000, 0, 12000}, 24.5);
    m.setBackgroundColor({1, 2, 3, 255});
    m.showFrame();
    m.showFrame();
    m.end();
    // Both forms come from the same movie, so finish must leave it unchanged for the second call.
    Bytes plain = m.finish(), packed = m.finish(Compression::kZlib);
    ASSERT_GE(plain.size(), 21u);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{'F', 'W', 'S', 10}));
    uint32_t length = plain[4] | plain[5] << 8 | plain[6] << 16 | plain[7] << 24;
    EXPECT_EQ(length, plain.size());
    // After the 9-byte RECT: frame rate 8.8 (0x80 = .5, 24) and the frame count.
    EXPECT_EQ(Bytes(plain.begin() + 17, plain.begin() + 21), (Bytes{0x80, 24, 2, 0}));

    // The first eight bytes stay uncompressed, and the length field still gives the size of the
    // plain file.
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 8),
              (Bytes{'C', 'W', 'S', 10, plain[4], plain[5], plain[6], plain[7]}));
    Bytes inflated(plain.size() - 8);
    // On entry size is the room in the buffer and on return the number of bytes written. A shorter
    // body would leave zeros at the end for the comparison below to catch.
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, packed.data() + 8, packed.size() - 8), Z_OK);
    EXPECT_EQ(inflated, Bytes(plain.begin() + 8, plain.end()));
}

TEST(Shape, EdgeRecordsUseTheShortestForm) {
    Shape s({FillStyle::solid({255, 0, 0, 255})}, {});
    // The calls take absolute points, while the records hold differences from the previous point:
    // going from (40, -3) to (1, 2) is stored as -39, +5.
    s.fill1(1).lineTo(40, 0).lineTo(40, -3).lineTo(1, 2).curveTo(0, 0, 0, 0);
    // Bit counts 1/0; style change 0 00100 + fill1; horizontal +40 (7-bit field);
    // vertical −3 (3 bits); general −39, +5 (7 bits); curve −1, −2, 0, 0 (2 bits); end.
    EXPECT_EQ(s.encodeRecords(), (Bytes{0x10, 0x13, 0xA8, 0xA3, 0x16, 0xEB, 0xB2, 0x16, 0x0E, 0x00, 0x00}));
    // The corner (40, -3) sets xmax and ymin, and (1, 2) sets ymax.
    Rect b = s.bounds();
    EXPECT_EQ(b.xmin, 0);
    EXPECT_EQ(b.xmax, 40);
    EXPECT_EQ(b.ymin, -3);
    EXPECT_EQ(b.ymax, 2);
}

// The debug PNG writer: a valid file whose stored image data reads back as the surface's pixels.
#include "sys/display/surface.h"
#include "sys/display/presenter/surface_png.h"

#include "support/files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace sys::display;

namespace
{
// Reads the 4-byte big-endian word at the given offset, the order PNG uses for chunk lengths,
// image sizes and checksums; bytes 00 00 00 0D give 13.
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
} // namespace

TEST(SurfacePng, WritesHeaderAndStoredPixels)
{
    auto s = Surface::Create(3, 2, MakePixelFormat(FormatId::R5G6B5));
    ASSERT_TRUE(s);
    // In R5G6B5, 0xF800 sets the five red bits and 0x001F the five blue bits; each is expected
    // back as 248 (0xF8), the five bits moved to the top of a byte.
    s->WriteRaw(0, 0, 0xF800);
    s->WriteRaw(2, 1, 0x001F);
    const testsupport::ScratchFolder scratch{"mw_surface_png"};
    const auto path = scratch.Path() / "surface.png";
    ASSERT_TRUE(SaveSurfacePng(*s, path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    EXPECT_TRUE(testsupport::TemporaryFilesBeside(path).empty());
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(bytes[1], 'P');
    // After the 8-byte signature come the IHDR length, its type at 12, the width at 16, the height
    // at 20, then bit depth 8 and colour type 6 (RGBA).
    EXPECT_EQ(BigEndian(bytes, 8), 13u); // IHDR length
    EXPECT_EQ(BigEndian(bytes, 16), 3u);
    EXPECT_EQ(BigEndian(bytes, 20), 2u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    // IDAT follows: zlib header (2), one stored block header (5), then rows of 1 + 3 x 4 bytes.
    const size_t idat = 8 + 25;
    // The IHDR chunk takes 4 (length) + 4 (type) + 13 (data) + 4 (CRC) = 25 bytes, so IDAT starts
    // at 8 + 25.
    ASSERT_EQ(std::string(bytes.begin() + idat + 4, bytes.begin() + idat + 8), "IDAT");
    const size_t data = idat + 8 + 2 + 5;
    EXPECT_EQ(bytes[data], 0);       // filter
    EXPECT_EQ(bytes[data + 1], 248); // red of (0, 0)
    EXPECT_EQ(bytes[data + 4], 255); // alpha
    // Each row is 13 bytes: a filter byte and three 4-byte pixels. Row 1's filter byte is at data
    // + 13, and pixel 2 of that row is 1 + 2 * 4 bytes further on.
    const size_t last = data + 13 + 1 + 2 * 4;
    EXPECT_EQ(bytes[last], 0);
    EXPECT_EQ(bytes[last + 2], 248); // blue of (2, 1)
}

TEST(SurfacePng, UnwritablePathFails)
{
    auto s = Surface::Create(1, 1, MakePixelFormat(FormatId::A8R8G8B8));
    EXPECT_FALSE(SaveSurfacePng(*s, "/nonexistent-folder/x.png"));
}

// An image larger than one stored block, its rows and pixels cut by the blocks' ends: every
// chunk's checksum holds and the stream inflates (its own checksum checked) to the rows.
TEST(SurfacePng, ALargeImageInflatesToItsRowsWithEveryChecksumRight)
{
    constexpr uint32_t kWidth = 1021, kHeight = 70;
    std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
    std::mt19937 random(7);
    for (uint32_t& p : pixels)
        p = static_cast<uint32_t>(random());
    const std::vector<uint8_t> png = EncodePng(pixels.data(), kWidth, kHeight);
    std::vector<uint8_t> stream;
    std::vector<std::string> types;
    // Each chunk has 12 bytes around its data: length, type and CRC. The CRC covers the type and
    // the data.
    for (size_t at = 8; at + 12 <= png.size();)
    {
        const uint32_t length = BigEndian(png, at);
        ASSERT_LE(at + 12 + length, png.size());
        const uint8_t* type = png.data() + at + 4;
        types.emplace_back(type, type + 4);
        EXPECT_EQ(BigEndian(png, at + 8 + length), crc32(0, type, 4 + length)) << types.back();
        if (types.back() == "IDAT")
            stream.assign(type + 4, type + 4 + length);
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    const size_t rowBytes = 1 + size_t{kWidth} * 4;
    // One byte more than the rows leaves room for extra output, which the size check then catches.
    std::vector<uint8_t> raw(rowBytes * kHeight + 1);
    uLongf size = raw.size();
    // The call also checks the zlib stream's own checksum.
    ASSERT_EQ(uncompress(raw.data(), &size, stream.data(), stream.size()), Z_OK);
    ASSERT_EQ(size, rowBytes * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        const uint8_t* row = raw.data() + y * rowBytes;
        ASSERT_EQ(row[0], 0) << "row " << y;
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const uint32_t p = pixels[size_t{y} * kWidth + x];
            const uint8_t* rgba = row + 1 + size_t{x} * 4;
            // The RGBA bytes are put back together as the source's ARGB word.
            ASSERT_EQ((uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 |
                       rgba[2]),
                      p)
                << x << ", " << y;
        }
    }
}

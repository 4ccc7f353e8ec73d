// PNG writing without a compression library: stored deflate blocks inside a zlib stream, with the
// checksums computed here.
#include "sys/display/presenter/surface_png.h"

#include "sys/display/display_log.h"
#include "sys/display/surface.h"
#include "sys/files/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace sys::display
{
namespace
{
const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = CrcTable()[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool WriteFileAtomically(const std::vector<uint8_t>& bytes, const std::string& path)
{
    std::string reason;
    if (ReplaceFileWith(path, bytes.data(), bytes.size(), reason))
        return true;
    DisplayLog("Cannot write %s: %s", path.c_str(), reason.c_str());
    return false;
}
} // namespace

std::vector<uint8_t> EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    // The file is laid out in one buffer of its final size, each row written straight into its
    // stored block: a frame of a few megabytes is a shot the game takes while it plays, and a
    // fixture many tests make.
    constexpr size_t kBlock = 65535; // the most a stored deflate block holds
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 4; // filter byte 0, then RGBA
    const size_t rawSize = static_cast<size_t>(height) * rowBytes;
    const size_t blocks = std::max<size_t>(1, (rawSize + kBlock - 1) / kBlock);
    const size_t zSize = 2 + blocks * 5 + rawSize + 4;
    constexpr size_t kSignature = 8, kChunk = 12, kHeader = 13;
    std::vector<uint8_t> png(kSignature + kChunk + kHeader + kChunk + zSize + kChunk);
    uint8_t* out = png.data();
    const auto put = [&out](uint32_t v)
    {
        out[0] = static_cast<uint8_t>(v >> 24);
        out[1] = static_cast<uint8_t>(v >> 16);
        out[2] = static_cast<uint8_t>(v >> 8);
        out[3] = static_cast<uint8_t>(v);
        out += 4;
    };
    const auto chunk = [&](const char* type, size_t size, const auto& fill)
    {
        put(static_cast<uint32_t>(size));
        uint8_t* const start = out;
        std::memcpy(out, type, 4);
        out += 4;
        fill();
        put(Crc(start, static_cast<size_t>(out - start)));
    };
    std::memcpy(out, "\x89PNG\r\n\x1A\n", kSignature);
    out += kSignature;
    chunk("IHDR", kHeader,
          [&]
          {
              put(width);
              put(height);
              // 8 bits, RGBA, deflate, no filter, no interlace.
              for (uint8_t b : {8, 6, 0, 0, 0})
                  *out++ = b;
          });
    chunk("IDAT", zSize,
          [&]
          {
              *out++ = 0x78;
              *out++ = 0x01;
              uint32_t a = 1, b = 0;
              size_t left = rawSize, row = 0, column = 0; // where the next raw byte comes from
              do
              {
                  const size_t n = std::min(kBlock, left);
                  left -= n;
                  *out++ = left == 0 ? 1 : 0;
                  const uint8_t size[] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                          static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
                  std::memcpy(out, size, 4);
                  out += 4;
                  uint8_t* const data = out;
                  // The raw rows, column 0 of each being its filter byte.
                  for (size_t k = 0; k < n;)
                  {
                      if (column == rowBytes)
                      {
                          column = 0;
                          ++row;
                      }
                      if (column == 0)
                      {
                          *out++ = 0;
                          ++k;
                          column = 1;
                          continue;
                      }
                      const uint32_t* p = pixels + row * width + (column - 1) / 4;
                      // Whole pixels while the block and the row both have room for them.
                      const size_t whole =
                          std::min((n - k) / 4, static_cast<size_t>(width) - (column - 1) / 4);
                      if ((column - 1) % 4 == 0 && whole > 0)
                      {
                          for (size_t i = 0; i < whole; ++i, out += 4)
                          {
                              const uint32_t c = p[i];
                              out[0] = static_cast<uint8_t>(c >> 16);
                              out[1] = static_cast<uint8_t>(c >> 8);
                              out[2] = static_cast<uint8_t>(c);
                              out[3] = static_cast<uint8_t>(c >> 24);
                          }
                          k += whole * 4;
                          column += whole * 4;
                      }
                      else
                      {
                          // A pixel split between two blocks: byte by byte.
                          const uint32_t c = *p;
                          const int shift[] = {16, 8, 0, 24};
                          *out++ = static_cast<uint8_t>(c >> shift[(column - 1) % 4]);
                          ++k;
                          ++column;
                      }
                  }
                  // Adler-32 over the block, reduced once every 5552 bytes (the most that
                  // cannot overflow 32 bits).
                  for (size_t i = 0; i < n;)
                  {
                      const size_t end = std::min(n, i + 5552);
                      for (; i < end; ++i)
                      {
                          a += data[i];
                          b += a;
                      }
                      a %= 65521;
                      b %= 65521;
                  }
              } while (left > 0);
              put((b << 16) | a);
          });
    chunk("IEND", 0, [] {});
    return png;
}

bool SavePixelsPng(const uint32_t* pixels, uint32_t width, uint32_t height, const std::string& path)
{
    if (pixels == nullptr || width == 0 || height == 0)
        return false;
    return WriteFileAtomically(EncodePng(pixels, width, height), path);
}

bool SaveSurfacePng(const Surface& surface, const std::string& path)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(surface.GetWidth()) * surface.GetHeight());
    for (uint32_t y = 0; y < surface.GetHeight(); ++y)
        for (uint32_t x = 0; x < surface.GetWidth(); ++x)
            pixels[static_cast<size_t>(y) * surface.GetWidth() + x] = surface.ReadPixel(x, y);
    return SavePixelsPng(pixels.data(), surface.GetWidth(), surface.GetHeight(), path);
}

} // namespace sys::display

// Blowfish: the key schedule over the pi-derived initial tables, and the block rounds.
#include "platform/config/blowfish.h"

#include <cstring>
#include <utility>

namespace
{
// Reads four bytes as one big-endian word, so bytes 01 02 03 04 give 0x01020304. Both block
// directions lay out their halves this way.
uint32_t ReadBig(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void WriteBig(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}
} // namespace

// Each byte of x, from the highest, indexes its own S-box. The four looked-up words combine by
// add, xor and add, each addition wrapping modulo 2^32.
uint32_t TBlowfish::F(uint32_t x) const
{
    uint32_t a = mS[0][x >> 24];
    uint32_t b = mS[1][(x >> 16) & 0xFF];
    uint32_t c = mS[2][(x >> 8) & 0xFF];
    uint32_t d = mS[3][x & 0xFF];
    return ((a + b) ^ c) + d;
}

void TBlowfish::Encipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < kRounds; ++i)
    {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    // Undoes the swap made by the last round; then P[16] and P[17] whiten the halves.
    std::swap(l, r);
    r ^= mP[16];
    l ^= mP[17];
    left = l;
    right = r;
}

void TBlowfish::Decipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // Runs the same rounds with P taken from index 17 down to 2, then uses P[1] and P[0], so it
    // inverts Encipher under the same key.
    for (int i = kRounds + 1; i > 1; --i)
    {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= mP[1];
    l ^= mP[0];
    left = l;
    right = r;
}

void TBlowfish::SetKey(const uint8_t* key, int length)
{
    // Every call starts again from the initial words, so a later key never builds on an earlier
    // one's tables.
    const uint32_t* initial = InitialWords();
    std::memcpy(mP, initial, sizeof mP);
    std::memcpy(mS, initial + 18, sizeof mS);
    if (length > 56)
        length = 56;
    if (key != nullptr && length > 0)
    {
        int at = 0;
        for (uint32_t& p : mP)
        {
            uint32_t data = 0;
            for (int k = 0; k < 4; ++k)
            {
                data = (data << 8) | key[at];
                // The key bytes repeat cyclically: a 5-byte key fills P's 72 bytes by wrapping at
                // 5.
                at = (at + 1) % length;
            }
            p ^= data;
        }
    }
    // One pair chains through 9 encryptions for P, then 512 for the S-boxes. Each encryption uses
    // the tables as updated so far, so the order of filling matters.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2)
    {
        Encipher(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (auto& box : mS)
    {
        for (int i = 0; i < 256; i += 2)
        {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void TBlowfish::EncryptBlock(uint8_t block[8]) const
{
    uint32_t left = ReadBig(block);
    uint32_t right = ReadBig(block + 4);
    Encipher(left, right);
    WriteBig(block, left);
    WriteBig(block + 4, right);
}

void TBlowfish::DecryptBlock(uint8_t block[8]) const
{
    uint32_t left = ReadBig(block);
    uint32_t right = ReadBig(block + 4);
    Decipher(left, right);
    WriteBig(block, left);
    WriteBig(block + 4, right);
}

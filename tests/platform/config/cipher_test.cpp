// Blowfish against the published vectors, TCipher's padding and length rules, base64, GUID text.
#include "platform/config/blowfish.h"
#include "platform/config/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Reads two hex digits per byte, in either case; an odd trailing digit is dropped because the loop
// needs hex[i + 1], so "1A2" gives {0x1A}.
std::vector<uint8_t> FromHex(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// Writes two uppercase digits per byte, high nibble first, so 0x4E becomes "4E", matching the
// uppercase expected strings below.
std::string ToHex(const uint8_t* bytes, size_t n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < n; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Encrypts one 8-byte block under the key and returns it as hex, then checks that decrypting gives
// the plaintext back; plain must be 16 uppercase hex digits for that check to match ToHex.
std::string EncryptVector(const char* key, const char* plain)
{
    std::vector<uint8_t> keyBytes = FromHex(key);
    std::vector<uint8_t> block = FromHex(plain);
    TBlowfish cipher;
    cipher.SetKey(keyBytes.data(), static_cast<int>(keyBytes.size()));
    cipher.EncryptBlock(block.data());
    // Taken before DecryptBlock because both calls work in place on block.
    std::string result = ToHex(block.data(), 8);
    cipher.DecryptBlock(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), plain);
    return result;
}

// Pi by Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), in fixed point: word 0 the integer
// part, then 32-bit fraction words, a few guard words past the cipher's tables for the rounding.
using Fixed = std::vector<uint32_t>;
constexpr size_t kFixedWords = 1 + TBlowfish::kInitialWordCount + 4;

// x /= d, x zero before word `first`; true while x is not zero.
bool Divide(Fixed& x, uint32_t d, size_t first)
{
    // Long division from the most significant word down; the remainder stays below d, so current /
    // d always fits 32 bits. For example, dividing {1, 0} by 5 leaves {0, 0x33333333} and a
    // remainder of 1.
    uint64_t remainder = 0;
    bool nonZero = false;
    for (size_t i = first; i < x.size(); ++i)
    {
        const uint64_t current = (remainder << 32) | x[i];
        x[i] = static_cast<uint32_t>(current / d);
        remainder = current % d;
        nonZero = nonZero || x[i] != 0;
    }
    return nonZero;
}

// sum += m * x, x zero before word `first`, the words wrapping as in two's complement.
void AddMultiple(Fixed& sum, const Fixed& x, int64_t m, size_t first)
{
    int64_t carry = 0;
    // Walks from the least significant word up and stops once below `first` with no carry left.
    // The arithmetic shift turns a negative total into a borrow of -1: sum[i] = 0 with part = -1
    // stores 0xFFFFFFFF and carries -1.
    for (size_t i = sum.size(); i-- > 0 && (i >= first || carry != 0);)
    {
        const int64_t part = i >= first ? m * static_cast<int64_t>(x[i]) : 0;
        const int64_t total = static_cast<int64_t>(sum[i]) + part + carry;
        sum[i] = static_cast<uint32_t>(total);
        carry = total >> 32;
    }
}

// arctan(1/n) = 1/n - 1/(3 n^3) + 1/(5 n^5) - ...
Fixed ArcTanInverse(uint32_t n)
{
    // power starts at 1/n and is divided by n squared each step, so term k is power / (2k + 1).
    Fixed power(kFixedWords, 0);
    Fixed sum(kFixedWords, 0);
    power[0] = 1;
    Divide(power, n, 0);
    Fixed term(kFixedWords, 0);
    size_t first = 0;
    for (uint32_t k = 0;; ++k)
    {
        // Skipping leading zero words shortens later passes; power is known to be non-zero here
        // because Divide returned true on the step before.
        while (power[first] == 0)
            ++first;
        // Words of term below `first` may hold stale values, but Divide and AddMultiple never read
        // them.
        std::copy(power.begin() + static_cast<std::ptrdiff_t>(first), power.end(),
                  term.begin() + static_cast<std::ptrdiff_t>(first));
        Divide(term, 2 * k + 1, first);
        // Even k adds and odd k subtracts: k = 0 adds 1/n, k = 1 subtracts 1/(3 n^3).
        AddMultiple(sum, term, k % 2 == 0 ? 1 : -1, first);
        // The series ends when power underflows to zero at this precision; n * n is 57121 for n =
        // 239, well inside 32 bits.
        if (!Divide(power, n * n, first))
            return sum;
    }
}
} // namespace

TEST(Blowfish, InitialWordsAreTheDigitsOfPi)
{
    const uint32_t* words = TBlowfish::InitialWords();
    // The subtraction of 4 arctan(1/239) can make words wrap below zero, but the borrows settle
    // and leave pi positive.
    Fixed pi(kFixedWords, 0);
    AddMultiple(pi, ArcTanInverse(5), 16, 0);
    AddMultiple(pi, ArcTanInverse(239), -4, 0);
    // Stops here so a wrong integer part does not produce a flood of fraction mismatches.
    ASSERT_EQ(pi[0], 3u);
    const uint32_t* end = words + TBlowfish::kInitialWordCount;
    // mismatch gives the first differing word, so a distance equal to the table size means every
    // word matched.
    EXPECT_EQ(std::mismatch(words, end, pi.begin() + 1).first - words, end - words)
        << "the index of the first word that is not pi's";
    // Words published with the cipher, should the working above and the table share a fault.
    EXPECT_EQ(words[0], 0x243F6A88u);
    EXPECT_EQ(words[1], 0x85A308D3u);
    EXPECT_EQ(words[17], 0x8979FB1Bu);
    EXPECT_EQ(words[18], 0xD1310BA6u);        // first S-box, first word
    EXPECT_EQ(words[18 + 256], 0x4B7A70E9u);  // second S-box
    EXPECT_EQ(words[18 + 1023], 0x3AC372E6u); // fourth S-box, last word
}

TEST(Blowfish, PublishedVectors)
{
    // Each call also checks, inside EncryptVector, that decryption restores the plaintext.
    EXPECT_EQ(EncryptVector("0000000000000000", "0000000000000000"), "4EF997456198DD78");
    EXPECT_EQ(EncryptVector("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"), "51866FD5B85ECB8A");
    EXPECT_EQ(EncryptVector("3000000000000000", "1000000000000001"), "7D856F9A613063F2");
    EXPECT_EQ(EncryptVector("0123456789ABCDEF", "1111111111111111"), "61F9C3802281B096");
    EXPECT_EQ(EncryptVector("FEDCBA9876543210", "0123456789ABCDEF"), "0ACEAB0FC6A0A28D");
}

// A null or short output buffer makes Encrypt return the size it needs. The padded size is length
// / 8 * 8 + 8, so 7 bytes need 8 and 8 bytes need 16. With base64, 5 bytes pad to 8, and 13 is one
// more than Base64EncodedSize(8), which is 12.
TEST(Cipher, PaddingSizes)
{
    TCipher cipher("abcdefghijkl");
    EXPECT_EQ(cipher.Encrypt("", 0, nullptr, 0, false), 8);
    EXPECT_EQ(cipher.Encrypt("12345678", 8, nullptr, 0, false), 16);
    EXPECT_EQ(cipher.Encrypt("1234567", 7, nullptr, 0, false), 8);
    EXPECT_EQ(cipher.Encrypt("12345", 5, nullptr, 0, true), 13);
    uint8_t small[8];
    // Eight bytes cannot hold the 16 needed, so the required size comes back instead of 0.
    EXPECT_EQ(cipher.Encrypt("12345678", 8, small, 8, false), 16);
}

TEST(Cipher, EmptyInputIsOneBlockOfEights)
{
    TCipher cipher("abcdefghijkl");
    uint8_t out[8];
    // Success returns 0, and the written length is read from GetLastLength.
    ASSERT_EQ(cipher.Encrypt("", 0, out, 8, false), 0);
    EXPECT_EQ(cipher.GetLastLength(), 8);
    uint8_t plain[8];
    std::memcpy(plain, out, 8);
    TBlowfish check;
    uint8_t key[9];
    // Decrypting with a raw Blowfish keyed by BuildKey's nine bytes shows that Encrypt uses that
    // key and pads empty input with eight bytes of value 8.
    TCipher::BuildKey("abcdefghijkl", key);
    check.SetKey(key, 9);
    check.DecryptBlock(plain);
    for (uint8_t byte : plain)
        EXPECT_EQ(byte, 8);
}

TEST(Cipher, RoundTripsRawAndBase64)
{
    TCipher cipher("K3yT3xt12345");
    // Lengths 0 through 20 cover empty input, the exact multiples 8 and 16 that need a whole pad
    // block, and partial blocks.
    for (int length = 0; length <= 20; ++length)
    {
        std::string plain;
        for (int i = 0; i < length; ++i)
            plain += static_cast<char>('a' + i);
        char sealed[64];
        ASSERT_EQ(cipher.Encrypt(plain.data(), length, sealed, sizeof sealed, false), 0);
        int sealedLength = cipher.GetLastLength();
        // For example, length 13 seals to 16 bytes, and length 16 seals to 24.
        EXPECT_EQ(sealedLength, length / 8 * 8 + 8);
        char opened[64];
        // As with Encrypt, a null buffer gives the plaintext length, while a real buffer gives 0
        // and the length through GetLastLength.
        EXPECT_EQ(cipher.Decrypt(sealed, sealedLength, nullptr, 0, false), length);
        ASSERT_EQ(cipher.Decrypt(sealed, sealedLength, opened, sizeof opened, false), 0);
        EXPECT_EQ(cipher.GetLastLength(), length);
        EXPECT_EQ(std::string(opened, static_cast<size_t>(length)), plain);

        char text[64];
        ASSERT_EQ(cipher.Encrypt(plain.data(), length, text, sizeof text, true), 0);
        // The base64 form ends with a terminator, and its text length equals the encoded size of
        // the sealed bytes.
        EXPECT_EQ(std::strlen(text), static_cast<size_t>(Base64EncodedSize(sealedLength)));
        EXPECT_STREQ(cipher.DecryptString(text, true).c_str(), plain.c_str());
    }
}

// Only the last byte is read as the pad count; the other bytes here are letters, yet a count of 3
// is still accepted and leaves 5 bytes. A count of 0 removes nothing, 9 is more than the block
// holds and gives 0, and 0x80 read as signed is -128, which also gives 0.
TEST(Cipher, DecryptLengthRuleUsesTheLastByteAsSigned)
{
    TCipher cipher("abcdefghijkl");
    uint8_t key[9];
    TCipher::BuildKey("abcdefghijkl", key);
    TBlowfish raw;
    raw.SetKey(key, 9);
    auto sealOne = [&](uint8_t last)
    {
        std::vector<uint8_t> block = {'a', 'b', 'c', 'd', 'e', 'f', 'g', last};
        raw.EncryptBlock(block.data());
        return block;
    };
    std::vector<uint8_t> zero = sealOne(0);
    EXPECT_EQ(cipher.Decrypt(zero.data(), 8, nullptr, 0, false), 8);
    std::vector<uint8_t> high = sealOne(0x80);
    EXPECT_EQ(cipher.Decrypt(high.data(), 8, nullptr, 0, false), 0);
    std::vector<uint8_t> tooLong = sealOne(9);
    EXPECT_EQ(cipher.Decrypt(tooLong.data(), 8, nullptr, 0, false), 0);
    std::vector<uint8_t> three = sealOne(3);
    EXPECT_EQ(cipher.Decrypt(three.data(), 8, nullptr, 0, false), 5);
    // Empty input gives 0, and an empty string decrypts to a TString with no data.
    EXPECT_EQ(cipher.Decrypt(nullptr, 0, nullptr, 0, false), 0);
    EXPECT_EQ(cipher.DecryptString("", true).GetData(), nullptr);
}

TEST(Cipher, KeyBuildingFitsTwelveCharactersWithTheFixedSuffix)
{
    uint8_t shortKey[9];
    uint8_t filled[9];
    // Only nine characters count, and shorter text is filled with 'q': "abc" and "abcqqqqqqXYZ"
    // build the same key, so the XYZ past the ninth character is ignored.
    TCipher::BuildKey("abc", shortKey);
    TCipher::BuildKey("abcqqqqqqXYZ", filled);
    EXPECT_EQ(ToHex(shortKey, 9), ToHex(filled, 9));
    uint8_t longKey[9];
    uint8_t cut[9];
    // Characters past the ninth are cut, so "ABCDEFGH" changes nothing.
    TCipher::BuildKey("abcdefghiABCDEFGH", longKey);
    TCipher::BuildKey("abcdefghi", cut);
    EXPECT_EQ(ToHex(longKey, 9), ToHex(cut, 9));
    // "abcdefghiMw7" decoded from base64.
    EXPECT_EQ(ToHex(cut, 9), "69B71D79F82188CC3B");
}

TEST(Base64, SizesAndKnownTexts)
{
    // Encoded sizes round up to whole groups of four, so 4 bytes need 8 characters. Decoded size
    // is an upper bound of three bytes per started group, so 5 characters allow 6 bytes.
    EXPECT_EQ(Base64EncodedSize(0), 0);
    EXPECT_EQ(Base64EncodedSize(1), 4);
    EXPECT_EQ(Base64EncodedSize(3), 4);
    EXPECT_EQ(Base64EncodedSize(4), 8);
    EXPECT_EQ(Base64DecodedSize(3), 3);
    EXPECT_EQ(Base64DecodedSize(4), 3);
    EXPECT_EQ(Base64DecodedSize(5), 6);
    char text[8] = {};
    EXPECT_EQ(Base64Encode(text, "abc", 3), 4);
    EXPECT_EQ(std::string(text, 4), "YWJj");
    EXPECT_EQ(Base64Encode(text, "ab", 2), 4);
    EXPECT_EQ(std::string(text, 4), "YWI=");
    uint8_t bytes[6] = {};
    // Unpadded input decodes too: three characters yield two bytes.
    EXPECT_EQ(Base64Decode(bytes, "YWI", 3), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 2), "ab");
    EXPECT_EQ(Base64Decode(bytes, "YQ==", 4), 1);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(Base64Decode(bytes, "", 0), 0);
}

TEST(Base64, EveryLengthUpToTenRoundTrips)
{
    // The bytes include 0x00, 0xFF, high-bit values and 0x3E and 0x3F, and n from 0 to 10 covers
    // every remainder mod 3.
    const uint8_t source[10] = {0x00, 0xFF, 0x10, 0x80, 0x7F, 0x3E, 0x3F, 0xC0, 0x01, 0xFE};
    for (int n = 0; n <= 10; ++n)
    {
        char text[32];
        int written = Base64Encode(text, source, n);
        EXPECT_EQ(written, Base64EncodedSize(n));
        uint8_t back[32];
        // The decoded size is only a bound, so it is compared with LE.
        EXPECT_LE(Base64Decode(back, text, written), Base64DecodedSize(written));
        EXPECT_EQ(Base64Decode(back, text, written), n);
        EXPECT_EQ(std::memcmp(back, source, static_cast<size_t>(n)), 0);
    }
}

TEST(Guid, StringIsFourLittleEndianWords)
{
    const uint8_t record[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xA0};
    // Each group of four bytes is read little-endian and printed as eight lowercase hex digits: 01
    // 02 03 04 becomes "04030201", and the last group gives "a00f0e0d".
    EXPECT_STREQ(GuidString(record).c_str(), "04030201080706050c0b0a09a00f0e0d");
}

TEST(Guid, FreshStringsDiffer)
{
    TString a = NewGuidString();
    TString b = NewGuidString();
    EXPECT_EQ(a.Length(), 32);
    EXPECT_EQ(b.Length(), 32);
    EXPECT_FALSE(a == b);
    // Getting back 32, the string's length, means there is no uppercase letter and no letter past
    // 'f'.
    EXPECT_EQ(a.FindFirstOf("ABCDEFGHIJKLMNOPQRSTUVWXYZghijklmnopqrstuvwxyz"), 32);
}

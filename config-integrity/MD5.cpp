/*
 * Computes MD5 digests in the RFC 1321 way. Bytes from memory, a stream or a regular file all go
 * through update into feed, which keeps a running bit count and a partly filled 64-byte block, and
 * runs transform on each whole block. digest pads a copy of that context in finalize and caches
 * the result until the next update clears m_bFinished. toString and bytesToHexString turn the
 * cached bytes into upper-case hexadecimal digits.
 */
#include "MD5.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/io_util.h"

namespace
{
const uint8_t PADDING[MD5::BLOCK_SIZE] = {0x80};
const char HEX_DIGITS[] = "0123456789ABCDEF";
// Bytes of the encoded bit count that end the padded message.
constexpr size_t LENGTH_BYTES = 8;
// Where the bit count starts in the last block.
constexpr size_t LENGTH_AT = MD5::BLOCK_SIZE - LENGTH_BYTES;

// n must be 1 to 31: a shift by 32 is undefined for a 32-bit value. The only values passed are the
// per-step amounts in transform.
inline uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The four rounds' steps of RFC 1321, section 3.4. The message word and
// the constant are added first, and G's two terms one by one: neither waits
// for b, the result of the step before, which keeps the chain short.
inline void stepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += d ^ (b & (c ^ d));
    a = rotateLeft(a, s) + b;
}
inline void stepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += c & ~d;
    a += b & d;
    a = rotateLeft(a, s) + b;
}
inline void stepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += b ^ c ^ d;
    a = rotateLeft(a, s) + b;
}
inline void stepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += c ^ (b | ~d);
    a = rotateLeft(a, s) + b;
}

// Inlined where the block is read, so that the words come straight from it.
inline uint32_t loadLittleEndian(const uint8_t* bytes)
{
    // Builds the word byte by byte, so the result does not depend on the host's byte order or on
    // the block's alignment.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A regular file opened for reading (openRegularForReading), closed when it goes.
class ReadDescriptor
{
public:
    // m_nFd is negative when the open fails, so isOpen and the destructor both test it. Copying is
    // deleted so that the descriptor is closed exactly once.
    explicit ReadDescriptor(const std::string& path) : m_nFd(openRegularForReading(path.c_str())) {}
    ~ReadDescriptor()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

    bool isOpen() const { return m_nFd >= 0; }

    /// @returns the bytes read, 0 at the end, -1 on an error.
    ssize_t read(uint8_t* buffer, size_t size) const
    {
        // A read interrupted by a signal is retried rather than reported as an error.
        ssize_t count;
        do
            count = ::read(m_nFd, buffer, size);
        while (count < 0 && errno == EINTR);
        return count;
    }

private:
    int m_nFd;
};
} // namespace

MD5::MD5()
{
    reset();
}

MD5::MD5(const void* input, size_t length) : MD5()
{
    update(input, length);
}

MD5::MD5(std::ifstream& in) : MD5()
{
    update(in);
}

MD5::MD5(const std::string& fileName) : MD5()
{
    (void)update(fileName);
}

void MD5::reset()
{
    m_context.m_state[0] = 0x67452301;
    m_context.m_state[1] = 0xefcdab89;
    m_context.m_state[2] = 0x98badcfe;
    m_context.m_state[3] = 0x10325476;
    m_context.m_count[0] = 0;
    m_context.m_count[1] = 0;
    m_bFinished = false;
}

void MD5::update(const void* input, size_t length)
{
    // Any new bytes make the cached digest stale, so the next digest call runs finalize again.
    m_bFinished = false;
    feed(m_context, static_cast<const uint8_t*>(input), length);
}

bool MD5::update(std::ifstream& in)
{
    if (in.fail())
        return false;
    char buffer[READ_SIZE];
    // A read that meets the end sets eof and fail; one that meets an error
    // sets bad. Either way gcount tells what arrived before.
    do {
        in.read(buffer, sizeof buffer);
        // gcount may be 0 on the last pass. feed then copies nothing and only adds zero to the
        // count.
        update(buffer, static_cast<size_t>(in.gcount()));
    } while (in.good());
    const bool readToTheEnd = !in.bad();
    // A failing close only sets the stream's fail flag: all of it was read.
    in.close();
    return readToTheEnd;
}

bool MD5::update(const std::string& fileName)
{
    const ReadDescriptor file(fileName);
    if (!file.isOpen())
        return false;
    uint8_t buffer[READ_SIZE];
    for (;;) {
        // Each chunk is fed as soon as it arrives, so a read that fails later still leaves the
        // earlier bytes in the digest.
        const ssize_t count = file.read(buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0)
            return false;
        update(buffer, static_cast<size_t>(count));
    }
}

const uint8_t* MD5::digest()
{
    // Repeated calls with nothing fed in between return the same bytes without padding again.
    if (!m_bFinished) {
        m_bFinished = true;
        finalize();
    }
    return m_digest;
}

const std::string& MD5::toString()
{
    // Rebuilt on every call, so a reference from an earlier call sees the new text.
    m_strHexText = bytesToHexString(digest(), DIGEST_SIZE);
    return m_strHexText;
}

std::string MD5::bytesToHexString(const uint8_t* bytes, size_t length)
{
    std::string text;
    text.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        // The high nibble, 0 to 15, indexes the digit table first. For example, the byte 0xA7
        // gives "A7".
        text += HEX_DIGITS[bytes[i] >> 4];
        text += HEX_DIGITS[bytes[i] & 0x0f];
    }
    return text;
}

void MD5::feed(Context& context, const uint8_t* input, size_t length)
{
    // The byte offset inside the current block, taken from the bit count before this input is
    // added. After 70 bytes the count is 560 bits, and (560 >> 3) & 63 gives 6.
    size_t index = (context.m_count[0] >> 3) & (BLOCK_SIZE - 1);
    const uint64_t bits = static_cast<uint64_t>(length) << 3;
    const uint32_t low = context.m_count[0] + static_cast<uint32_t>(bits);
    // A low word that ends up smaller than before has wrapped, so one more is carried into the
    // high word.
    context.m_count[1] += static_cast<uint32_t>(bits >> 32) + (low < context.m_count[0] ? 1 : 0);
    context.m_count[0] = low;

    const size_t room = BLOCK_SIZE - index;
    size_t done = 0;
    // Example: with index 6 and length 100, room is 58. The first 58 bytes complete the buffered
    // block. No whole block fits in the remaining 42 bytes, so those are copied to the start of
    // the buffer.
    if (length >= room) {
        std::memcpy(&context.m_buffer[index], input, room);
        transform(context.m_state, context.m_buffer);
        // Whole blocks straight from the input, without copying them.
        for (done = room; done + BLOCK_SIZE <= length; done += BLOCK_SIZE)
            transform(context.m_state, &input[done]);
        index = 0;
    }
    std::memcpy(&context.m_buffer[index], &input[done], length - done);
}

void MD5::finalize()
{
    // A copy, so that the message can go on after this digest: the block
    // being filled is part of the context as much as state and count.
    Context copy = m_context;
    uint8_t length[LENGTH_BYTES];
    encode(copy.m_count, length, LENGTH_BYTES);
    // The bit count is encoded before any padding is fed, so it holds the message's own length and
    // not the padding's.
    const size_t index = (copy.m_count[0] >> 3) & (BLOCK_SIZE - 1);
    // Padding brings the offset to 56, so that the 8 length bytes end a block exactly. Offset 6
    // needs 50 bytes. Offset 56 needs a whole 64, and offset 60 needs 60, which runs into the next
    // block.
    const size_t padding = index < LENGTH_AT ? LENGTH_AT - index : BLOCK_SIZE + LENGTH_AT - index;
    feed(copy, PADDING, padding);
    feed(copy, length, LENGTH_BYTES);
    encode(copy.m_state, m_digest, DIGEST_SIZE);
}

void MD5::transform(uint32_t state[4], const uint8_t block[BLOCK_SIZE])
{
    // The four working values change roles from step to step, as the argument order in each call
    // shows. All sums wrap modulo 2^32.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    for (size_t i = 0; i < 16; ++i)
        x[i] = loadLittleEndian(&block[4 * i]);

    stepF(a, b, c, d, x[0], 7, 0xd76aa478);
    stepF(d, a, b, c, x[1], 12, 0xe8c7b756);
    stepF(c, d, a, b, x[2], 17, 0x242070db);
    stepF(b, c, d, a, x[3], 22, 0xc1bdceee);
    stepF(a, b, c, d, x[4], 7, 0xf57c0faf);
    stepF(d, a, b, c, x[5], 12, 0x4787c62a);
    stepF(c, d, a, b, x[6], 17, 0xa8304613);
    stepF(b, c, d, a, x[7], 22, 0xfd469501);
    stepF(a, b, c, d, x[8], 7, 0x698098d8);
    stepF(d, a, b, c, x[9], 12, 0x8b44f7af);
    stepF(c, d, a, b, x[10], 17, 0xffff5bb1);
    stepF(b, c, d, a, x[11], 22, 0x895cd7be);
    stepF(a, b, c, d, x[12], 7, 0x6b901122);
    stepF(d, a, b, c, x[13], 12, 0xfd987193);
    stepF(c, d, a, b, x[14], 17, 0xa679438e);
    stepF(b, c, d, a, x[15], 22, 0x49b40821);

    stepG(a, b, c, d, x[1], 5, 0xf61e2562);
    stepG(d, a, b, c, x[6], 9, 0xc040b340);
    stepG(c, d, a, b, x[11], 14, 0x265e5a51);
    stepG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    stepG(a, b, c, d, x[5], 5, 0xd62f105d);
    stepG(d, a, b, c, x[10], 9, 0x02441453);
    stepG(c, d, a, b, x[15], 14, 0xd8a1e681);
    stepG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    stepG(a, b, c, d, x[9], 5, 0x21e1cde6);
    stepG(d, a, b, c, x[14], 9, 0xc33707d6);
    stepG(c, d, a, b, x[3], 14, 0xf4d50d87);
    stepG(b, c, d, a, x[8], 20, 0x455a14ed);
    stepG(a, b, c, d, x[13], 5, 0xa9e3e905);
    stepG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    stepG(c, d, a, b, x[7], 14, 0x676f02d9);
    stepG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    stepH(a, b, c, d, x[5], 4, 0xfffa3942);
    stepH(d, a, b, c, x[8], 11, 0x8771f681);
    stepH(c, d, a, b, x[11], 16, 0x6d9d6122);
    stepH(b, c, d, a, x[14], 23, 0xfde5380c);
    stepH(a, b, c, d, x[1], 4, 0xa4beea44);
    stepH(d, a, b, c, x[4], 11, 0x4bdecfa9);
    stepH(c, d, a, b, x[7], 16, 0xf6bb4b60);
    stepH(b, c, d, a, x[10], 23, 0xbebfbc70);
    stepH(a, b, c, d, x[13], 4, 0x289b7ec6);
    stepH(d, a, b, c, x[0], 11, 0xeaa127fa);
    stepH(c, d, a, b, x[3], 16, 0xd4ef3085);
    stepH(b, c, d, a, x[6], 23, 0x04881d05);
    stepH(a, b, c, d, x[9], 4, 0xd9d4d039);
    stepH(d, a, b, c, x[12], 11, 0xe6db99e5);
    stepH(c, d, a, b, x[15], 16, 0x1fa27cf8);
    stepH(b, c, d, a, x[2], 23, 0xc4ac5665);

    stepI(a, b, c, d, x[0], 6, 0xf4292244);
    stepI(d, a, b, c, x[7], 10, 0x432aff97);
    stepI(c, d, a, b, x[14], 15, 0xab9423a7);
    stepI(b, c, d, a, x[5], 21, 0xfc93a039);
    stepI(a, b, c, d, x[12], 6, 0x655b59c3);
    stepI(d, a, b, c, x[3], 10, 0x8f0ccc92);
    stepI(c, d, a, b, x[10], 15, 0xffeff47d);
    stepI(b, c, d, a, x[1], 21, 0x85845dd1);
    stepI(a, b, c, d, x[8], 6, 0x6fa87e4f);
    stepI(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    stepI(c, d, a, b, x[6], 15, 0xa3014314);
    stepI(b, c, d, a, x[13], 21, 0x4e0811a1);
    stepI(a, b, c, d, x[4], 6, 0xf7537e82);
    stepI(d, a, b, c, x[11], 10, 0xbd3af235);
    stepI(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    stepI(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding the block's result to the incoming state chains this block onto every block before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5::encode(const uint32_t* in, uint8_t* out, size_t length)
{
    // Writes each word low byte first. length must be a multiple of 4: 8 bytes take the two count
    // words, and 16 bytes take the four state words.
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        out[j] = static_cast<uint8_t>(in[i]);
        out[j + 1] = static_cast<uint8_t>(in[i] >> 8);
        out[j + 2] = static_cast<uint8_t>(in[i] >> 16);
        out[j + 3] = static_cast<uint8_t>(in[i] >> 24);
    }
}

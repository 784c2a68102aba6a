#ifndef MD5_H
#define MD5_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

// The MD5 message digest of RFC 1321, fed incrementally from memory, from a
// stream or from a named file, and read as 16 bytes or as 32 upper-case
// hexadecimal digits.
//
// Taking a digest does not end the message: it is computed on a copy of the
// running context, so more data may be fed afterwards and a later digest
// covers everything fed before and after.
//
// Owns nothing beyond its fields; one object is used by one thread at a time.
class MD5
{
public:
    static constexpr size_t BLOCK_SIZE = 64;
    static constexpr size_t DIGEST_SIZE = 16;
    /// Bytes read from a file or stream per read.
    static constexpr size_t READ_SIZE = 32768;

    MD5();
    MD5(const void* input, size_t length);
    /// Reads the stream to its end and closes it.
    explicit MD5(std::ifstream& in);
    /// The result of reading the file is dropped: digest then covers what was read.
    explicit MD5(const std::string& fileName);
    virtual ~MD5() = default;

    /// Starts a new, empty message.
    void reset();
    /// Feeds length bytes.
    void update(const void* input, size_t length);
    /// Feeds the rest of the stream, then closes it.
    /// @returns true when it was read to its end; false when it was failed or
    /// bad on entry (it is not read), or a read failed (the bytes read before
    /// stay fed).
    bool update(std::ifstream& in);
    /// Feeds the whole content of a regular file, read until a read returns
    /// 0. Only a regular file is opened (openRegularForReading): a device is
    /// never opened, a FIFO never waited on.
    /// @returns true when all of it was fed; false when it cannot be opened,
    /// is not a regular file, or a read fails (the bytes read before stay fed).
    bool update(const std::string& fileName);

    /// @returns the 16 digest bytes of everything fed so far; valid as long
    /// as the object.
    const uint8_t* digest();
    /// @returns the digest as 32 upper-case hexadecimal digits; valid until
    /// the next toString or the object's end.
    const std::string& toString();
    /// @returns two digits "0123456789ABCDEF" per byte, high nibble first.
    static std::string bytesToHexString(const uint8_t* bytes, size_t length);

private:
    // What the message so far leaves: the chaining values A, B, C, D, the
    // number of bits fed (low word first) and the block being filled.
    struct Context
    {
        uint32_t m_state[4];
        uint32_t m_count[2];
        uint8_t m_buffer[BLOCK_SIZE];
    };

    /// Feeds bytes into a context: RFC 1321's update step.
    static void feed(Context& context, const uint8_t* input, size_t length);
    /// Pads a copy of the context and encodes its state into m_digest.
    void finalize();
    static void transform(uint32_t state[4], const uint8_t block[BLOCK_SIZE]);
    static void encode(const uint32_t* in, uint8_t* out, size_t length);

    Context m_context;
    uint8_t m_digest[DIGEST_SIZE];
    bool m_bFinished;
    std::string m_strHexText;
};

#endif

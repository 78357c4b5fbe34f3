// Where a picture file's bytes come from: memory (the clipboard, tests, the fuzzer) or an open
// file. A file is read piece by piece where the decoder asks, never copied whole, so a load costs
// what its decoding reads rather than what the file or its header claims.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace lumipad {

class ByteSource {
  public:
    // Bytes that outlive the source.
    static ByteSource inMemory(std::span<const std::uint8_t> bytes);
    // A regular file below 4 GiB, opened for reading; nullopt when it cannot be opened, is
    // anything else, or is larger. The size is taken once: a file that shrinks afterwards reads
    // as cut short, and what grows on is not read.
    static std::optional<ByteSource> openFile(const std::string& path);

    std::uint64_t size() const { return size_; }
    // Whether `count` bytes from `offset` on lie within the source; exact for any 64-bit values.
    bool holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    // Fills `out` from `offset` on; false when not all of it is there.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // The bytes from `offset` on, at most `length` of them, as a source of their own.
    ByteSource part(std::uint64_t offset, std::uint64_t length) const;
    // The bytes themselves when they are in memory, for readers that can use them in place.
    const std::uint8_t* memory() const { return memory_; }

  private:
    class File;

    std::shared_ptr<const File> file_;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t start_ = 0;  // of this part within the file
    std::uint64_t size_ = 0;
};

// Reads a source from front to back: libpng, libjpeg and the run-length decoder ask for small
// pieces in order. A file is read a block at a time; memory is handed out in place.
class SourceReader {
  public:
    explicit SourceReader(const ByteSource& source, std::uint64_t from = 0);

    // The next bytes, at most `count` and at least one unless the source has ended; valid until
    // the next call.
    std::span<const std::uint8_t> next(std::size_t count);
    // Copies the next out.size() bytes; false, with the reader at the end, when fewer remain.
    bool readInto(std::span<std::uint8_t> out);
    // Moves to another place in the source (at most its end) without reading what is passed.
    void seek(std::uint64_t position);
    void skip(std::uint64_t count) { seek(position() + std::min(count, remaining())); }
    std::uint64_t position() const { return blockStart_ + used_; }
    std::uint64_t remaining() const { return source_.size() - position(); }

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    ByteSource source_;
    std::uint64_t blockStart_;             // where in the source the block begins
    std::span<const std::uint8_t> block_;  // the bytes read there
    std::size_t used_ = 0;                 // of the block, handed out already
    std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace lumipad

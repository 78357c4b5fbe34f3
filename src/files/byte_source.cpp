/*
 * Gives a decoder the bytes of a picture that is either in memory or in an open file. A ByteSource
 * is a window onto those bytes, set by a start and a size; part() copies it and narrows the
 * window, and the copy shares the same open file. SourceReader walks a source one block at a time.
 * Blocks of memory point into it directly, while blocks of a file are read into one buffer that is
 * allocated once and reused, so a span from next() holds only until the next call.
 */
#include "files/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumipad {

class ByteSource::File {
  public:
    explicit File(int fd) : fd_(fd) {}
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // pread may return fewer bytes than asked, so the loop moves on by what came back. EINTR is
    // retried, and a result of zero means the file ended early, for instance because it shrank
    // after it was opened.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
        while (!out.empty()) {
            const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out = out.subspan(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

namespace {

// File sizes are 32-bit counts in the formats we read.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 32;

}  // namespace

ByteSource ByteSource::inMemory(std::span<const std::uint8_t> bytes) {
    ByteSource source;
    source.memory_ = bytes.data();
    source.size_ = bytes.size();
    return source;
}

std::optional<ByteSource> ByteSource::openFile(const std::string& path) {
    // O_NONBLOCK so that a FIFO named by mistake cannot hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    auto file = std::make_shared<const File>(fd);
    struct stat info = {};
    // fstat looks at the descriptor that was opened rather than the path. The shared_ptr closes
    // the descriptor on each early return.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size >= kMaxFileSize) return std::nullopt;
    ByteSource source;
    source.file_ = std::move(file);
    source.size_ = size;
    return source;
}

bool ByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // The check subtracts instead of adding, so it cannot overflow. With a size of 8, an offset of
    // 6 and an out of 5, it finds 5 > 2 and refuses.
    if (offset > size_ || out.size() > size_ - offset) return false;
    if (memory_ != nullptr) {
        if (!out.empty()) std::memcpy(out.data(), memory_ + offset, out.size());
        return true;
    }
    return file_ && file_->read(start_ + offset, out);
}

ByteSource ByteSource::part(std::uint64_t offset, std::uint64_t length) const {
    ByteSource part = *this;
    // A window that asks for too much is clamped. With a size of 100, part(90, 50) has a size of
    // 10, and part(200, 5) is an empty part at the end.
    offset = std::min(offset, size_);
    part.size_ = std::min(length, size_ - offset);
    if (memory_ != nullptr) {
        part.memory_ = memory_ + offset;
    } else {
        part.start_ = start_ + offset;
    }
    return part;
}

SourceReader::SourceReader(const ByteSource& source, std::uint64_t from)
    : source_(source), blockStart_(std::min(from, source.size())) {}

std::span<const std::uint8_t> SourceReader::next(std::size_t count) {
    // The block is refilled only when it is used up and bytes remain; at the end, an empty span is
    // returned.
    if (used_ == block_.size() && position() < source_.size()) {
        blockStart_ = position();
        used_ = 0;
        const auto length = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockSize, source_.size() - blockStart_));
        if (source_.memory() != nullptr) {
            block_ = {source_.memory() + blockStart_, length};
        } else {
            // No larger than the file, and not cleared first: a small file costs no more memory
            // than it holds.
            if (!buffer_) {
                // The buffer is never shorter than a later block: length ≤ min(kBlockSize, size −
                // blockStart) ≤ this size.
                buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(
                    static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, source_.size())));
            }
            if (!source_.read(blockStart_, {buffer_.get(), length})) {
                // A file that shrank underneath ends here.
                blockStart_ = source_.size();
                block_ = {};
                return {};
            }
            block_ = {buffer_.get(), length};
        }
    }
    // With a block of 65,536, used_ at 65,530 and a count of 10, six bytes come back, and the next
    // call refills the block.
    const std::size_t n = std::min(count, block_.size() - used_);
    const auto piece = block_.subspan(used_, n);
    used_ += n;
    return piece;
}

bool SourceReader::readInto(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const auto piece = next(out.size());
        if (piece.empty()) return false;
        std::memcpy(out.data(), piece.data(), piece.size());
        out = out.subspan(piece.size());
    }
    return true;
}

void SourceReader::seek(std::uint64_t position) {
    position = std::min(position, source_.size());
    // The test uses <= so that a position at the very end of the block keeps it. Any other
    // position clears the block, and the next call to next() reads from that position.
    if (position >= blockStart_ && position - blockStart_ <= block_.size()) {
        used_ = static_cast<std::size_t>(position - blockStart_);
        return;
    }
    blockStart_ = position;
    block_ = {};
    used_ = 0;
}

}  // namespace lumipad

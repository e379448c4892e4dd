/*
 * Decides whether an MP4 file is whole by walking its ISO base media boxes, without decoding any
 * media. readWith steps through the top-level boxes using a ReadAt callback, which reads either
 * from a file or from a memory buffer. It requires exactly one movie box and one media data box,
 * and loads the movie box body into memory. It then finds the first track whose handler is a video
 * handler, and checkSamples checks that track's sample table so that every sample falls inside the
 * media data body. Box parsing at every level goes through boxAt, children, child and path.
 */
#include "Mp4Container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mp4Container {

namespace {

// The movie box of a video of a million frames is some 12 MB; anything far
// larger is not one the writer made.
constexpr std::uint64_t kMaxMovieBox = std::uint64_t(256) << 20;

// Packs four characters big-endian, first character in the top byte, so the result compares
// directly with be32 of a box's type field.
constexpr std::uint32_t fourcc(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
           std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint64_t be64(const std::uint8_t* p)
{
    // The high word comes first, so the bytes 00 00 00 01 00 00 00 02 give 0x100000002.
    return std::uint64_t(be32(p)) << 32 | be32(p + 4);
}

// Reads n bytes at offset; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

// Offsets are absolute within the range that was walked: file offsets at the top level, and
// offsets into the movie box buffer for its children. end is one past the last byte.
struct Box {
    std::uint32_t type = 0;
    std::uint64_t start = 0; // of the header
    std::uint64_t body = 0;  // of the contents
    std::uint64_t end = 0;
};

// The box starting at `start` within [start, limit), from up to 16 header
// bytes at `header` (`avail` of them); false when it does not fit.
bool boxAt(const std::uint8_t* header, std::size_t avail, std::uint64_t start, std::uint64_t limit, Box* box)
{
    // Fewer than 8 bytes cannot hold the 32-bit size and the type.
    if (avail < 8)
        return false;
    std::uint64_t size = be32(header);
    std::uint64_t headerSize = 8;
    // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes.
    if (size == 1) {
        if (avail < 16)
            return false;
        size = be64(header + 8);
        headerSize = 16;
    } else if (size == 0) {
        size = limit - start; // to the end of its container
    }
    // Rejects a size below its own header, which also keeps every walk moving forward. Example: a
    // box at 100 with limit 150 and size 60 fails, because 60 is more than the 50 bytes left.
    if (size < headerSize || size > limit - start)
        return false;
    box->type = be32(header + 4);
    box->start = start;
    box->body = start + headerSize;
    box->end = start + size;
    return true;
}

// Calls visit for each child box of [data, data + size); false when they do
// not follow one another to its end.
bool children(const std::uint8_t* data, std::size_t size, const std::function<void(const Box&)>& visit)
{
    std::uint64_t at = 0;
    while (at < size) {
        Box b;
        // Hands boxAt at most the bytes that remain, so no header read runs past the parent.
        const std::size_t avail = std::size_t(std::min<std::uint64_t>(16, size - at));
        if (!boxAt(data + at, avail, at, size, &b))
            return false;
        visit(b);
        // Each step advances by at least 8 bytes, so the loop always ends.
        at = b.end;
    }
    return true;
}

// The first child of the given type, as a span of the parent's bytes.
bool child(const std::uint8_t* data, std::size_t size, std::uint32_t type, const std::uint8_t** body,
           std::size_t* bodySize)
{
    bool found = false;
    // Keeps walking after a match, so a malformed later sibling still makes the lookup fail.
    const bool ok = children(data, size, [&](const Box& b) {
        if (found || b.type != type)
            return;
        found = true;
        *body = data + b.body;
        *bodySize = std::size_t(b.end - b.body);
    });
    return ok && found;
}

// Descends one level per type, narrowing data and size to each child's body. For example, {mdia,
// hdlr} yields the body of the hdlr box inside the mdia box.
bool path(const std::uint8_t* data, std::size_t size, std::initializer_list<std::uint32_t> types,
          const std::uint8_t** body, std::size_t* bodySize)
{
    for (std::uint32_t t : types) {
        if (!child(data, size, t, &data, &size))
            return false;
    }
    *body = data;
    *bodySize = size;
    return true;
}

// The Summary keeps whole false and videoFrames 0.
Summary failed(std::string why)
{
    Summary s;
    s.problem = std::move(why);
    return s;
}

// The sample table of a video track: every sample inside [dataBegin, dataEnd).
Summary checkSamples(const std::uint8_t* stbl, std::size_t size, std::uint64_t dataBegin, std::uint64_t dataEnd)
{
    const std::uint8_t* stsz = nullptr;
    const std::uint8_t* stsc = nullptr;
    const std::uint8_t* chunks = nullptr;
    std::size_t stszSize = 0, stscSize = 0, chunksSize = 0;
    bool wideOffsets = false;
    // The stsz body needs 12 bytes: version and flags, the fixed sample size, and the sample
    // count. The stsc body needs 8 bytes: version and flags, and the entry count.
    if (!child(stbl, size, fourcc("stsz"), &stsz, &stszSize) || stszSize < 12)
        return failed("no sample sizes");
    if (!child(stbl, size, fourcc("stsc"), &stsc, &stscSize) || stscSize < 8)
        return failed("no sample-to-chunk table");
    // 32-bit chunk offsets are tried first; co64 holds 64-bit offsets.
    if (!child(stbl, size, fourcc("stco"), &chunks, &chunksSize)) {
        if (!child(stbl, size, fourcc("co64"), &chunks, &chunksSize))
            return failed("no chunk offsets");
        wideOffsets = true;
    }
    if (chunksSize < 8)
        return failed("no chunk offsets");

    const std::uint32_t fixedSize = be32(stsz + 4);
    const std::uint64_t samples = be32(stsz + 8);
    // A fixed size of 0 means a table of per-sample 32-bit sizes follows. Dividing the table size
    // by 4, rather than multiplying the count, avoids overflow.
    if (fixedSize == 0 && (stszSize - 12) / 4 < samples)
        return failed("sample sizes cut short");
    const std::uint64_t runs = be32(stsc + 4);
    // Each stsc entry is 12 bytes; only its first chunk and samples-per-chunk fields are read.
    if ((stscSize - 8) / 12 < runs)
        return failed("sample-to-chunk table cut short");
    const std::uint64_t chunkCount = be32(chunks + 4);
    const std::size_t offsetBytes = wideOffsets ? 8 : 4;
    if ((chunksSize - 8) / offsetBytes < chunkCount)
        return failed("chunk offsets cut short");

    std::uint64_t sample = 0;
    for (std::uint64_t run = 0; run < runs; ++run) {
        const std::uint8_t* r = stsc + 8 + run * 12;
        const std::uint64_t first = be32(r);
        const std::uint64_t perChunk = be32(r + 4);
        // A run covers the chunks from its first chunk up to one before the next run's first
        // chunk; the last run reaches the final chunk. Example: entries with first chunks 1 and 5,
        // and 7 chunks, give runs 1..4 and 5..7. A next first chunk of 0 wraps to a huge value and
        // fails below.
        const std::uint64_t last = run + 1 < runs ? std::uint64_t(be32(r + 12)) - 1 : chunkCount;
        // A run with first equal to last + 1 covers no chunks and is allowed.
        if (first == 0 || last > chunkCount || first > last + 1)
            return failed("sample-to-chunk table out of order");
        for (std::uint64_t c = first; c <= last; ++c) {
            // Chunk numbers start at 1.
            const std::uint8_t* o = chunks + 8 + (c - 1) * offsetBytes;
            std::uint64_t at = wideOffsets ? be64(o) : be32(o);
            // A chunk's samples lie back to back from the chunk's offset, so at advances by each
            // sample's size.
            for (std::uint64_t i = 0; i < perChunk; ++i, ++sample) {
                if (sample >= samples)
                    return failed("more samples in chunks than sizes");
                const std::uint64_t bytes = fixedSize ? fixedSize : be32(stsz + 12 + sample * 4);
                // at is checked against dataEnd first, so the subtraction dataEnd - at cannot
                // wrap.
                if (at < dataBegin || at > dataEnd || bytes > dataEnd - at)
                    return failed("a sample lies outside the media data");
                at += bytes;
            }
        }
    }
    if (sample != samples)
        return failed("fewer samples in chunks than sizes");
    Summary s;
    s.whole = true;
    s.videoFrames = std::int64_t(samples);
    return s;
}

// Chunk offsets are file offsets, so the media box's body and end are passed in file coordinates.
Summary readWith(const ReadAt& readAt, std::uint64_t fileSize)
{
    Box movie, media;
    int movies = 0, medias = 0;
    for (std::uint64_t at = 0; at < fileSize;) {
        std::uint8_t header[16];
        const std::size_t avail = std::size_t(std::min<std::uint64_t>(16, fileSize - at));
        Box b;
        // A header that cannot be read and a box that overruns the file give the same message.
        if (!readAt(at, header, avail) || !boxAt(header, avail, at, fileSize, &b))
            return failed("the file ends inside a box");
        if (b.type == fourcc("moov")) {
            movie = b;
            ++movies;
        } else if (b.type == fourcc("mdat")) {
            media = b;
            ++medias;
        }
        at = b.end;
    }
    if (movies != 1 || medias != 1)
        return failed("no single movie box and media data box");
    // Bounds the allocation before the body is read.
    if (movie.end - movie.body > kMaxMovieBox)
        return failed("movie box too large");
    std::vector<std::uint8_t> moov(std::size_t(movie.end - movie.body));
    if (!readAt(movie.body, moov.data(), moov.size()))
        return failed("movie box unreadable");

    // Stays the result when no track has a video handler.
    Summary result = failed("no video track");
    bool found = false;
    const bool ok = children(moov.data(), moov.size(), [&](const Box& trak) {
        if (found || trak.type != fourcc("trak"))
            return;
        const std::uint8_t* t = moov.data() + trak.body;
        const std::size_t tSize = std::size_t(trak.end - trak.body);
        const std::uint8_t* hdlr = nullptr;
        const std::uint8_t* stbl = nullptr;
        std::size_t hdlrSize = 0, stblSize = 0;
        // The handler type sits at offset 8 of the hdlr body, after version, flags and a 4-byte
        // field. That is why 12 bytes are required.
        if (!path(t, tSize, {fourcc("mdia"), fourcc("hdlr")}, &hdlr, &hdlrSize) || hdlrSize < 12 ||
            be32(hdlr + 8) != fourcc("vide"))
            return;
        found = true;
        if (!path(t, tSize, {fourcc("mdia"), fourcc("minf"), fourcc("stbl")}, &stbl, &stblSize)) {
            result = failed("video track without a sample table");
            return;
        }
        result = checkSamples(stbl, stblSize, media.body, media.end);
    });
    // A malformed movie box fails the file even when a video track checked out.
    if (!ok)
        return failed("movie box malformed");
    return result;
}

} // namespace

// Gets the size from fstat, then reads through pread, so no file position is shared. The
// descriptor is closed on every path out.
Summary read(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(std::strerror(error));
    }
    const Summary s = readWith(
        [fd](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
            while (n > 0) {
                // A read interrupted by a signal is retried. A zero return means the file ended
                // before n bytes were read, and counts as a failure.
                const ssize_t got = ::pread(fd, out, n, off_t(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                out += got;
                offset += std::uint64_t(got);
                n -= std::size_t(got);
            }
            return true;
        },
        std::uint64_t(st.st_size));
    ::close(fd);
    return s;
}

Summary readBytes(const std::uint8_t* data, std::size_t size)
{
    return readWith(
        [data, size](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
            // Written as two comparisons so that offset + n cannot overflow.
            if (offset > size || n > size - offset)
                return false;
            std::memcpy(out, data + offset, n);
            return true;
        },
        size);
}

} // namespace Mp4Container

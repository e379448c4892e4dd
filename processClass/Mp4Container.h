#pragma once

// What an MP4 file written by the video writer holds, read from its boxes
// (ISO base media file format) without decoding anything: the check that a
// closed video is whole. Plain C++ and POSIX file calls, no Qt.
//
// A file counts as whole when its top-level boxes follow one another to the
// last byte of the file, exactly; when it has one movie box ("moov", written
// last, on close) and one media data box ("mdat"); and when the movie box
// describes a video track whose samples all lie inside the media data box.
// A write that failed part-way (a full disk, an I/O error) leaves a file that
// ends inside a box, lacks the movie box or has samples past its data.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Mp4Container {

struct Summary {
    bool whole = false;
    // Samples (frames) of the first video track; valid when whole.
    std::int64_t videoFrames = 0;
    // Why the file is not whole (for the log), empty when it is.
    std::string problem;
};

Summary read(const std::string& path);
// The same for a file's bytes in memory.
Summary readBytes(const std::uint8_t* data, std::size_t size);

} // namespace Mp4Container

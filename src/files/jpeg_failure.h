// How libjpeg reports to us, shared by the reader and the writer: errors longjmp back to the
// caller's setjmp, so the functions that call setjmp hold no C++ object with a destructor, and
// everything that needs freeing lives in their callers.
#pragma once

#include <csetjmp>
#include <cstdio>

// After <cstdio>: jpeglib.h expects FILE and size_t to be declared already.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace lumipad {

struct JpegFailure {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
    std::jmp_buf jump;
    bool dataRanOut;    // libjpeg read past the end of the data
    bool tooManyScans;  // stopped by limitScans
};

inline JpegFailure* failureOf(j_common_ptr cinfo) {
    return reinterpret_cast<JpegFailure*>(cinfo->err);
}

[[noreturn]] inline void jumpBack(j_common_ptr cinfo) { std::longjmp(failureOf(cinfo)->jump, 1); }

// Warnings and traces are never shown. libjpeg warns when its data runs out and goes on as if
// the picture ended there; that is remembered, to name a failure that follows.
inline void noteMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    cinfo->err->num_warnings++;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) failureOf(cinfo)->dataRanOut = true;
}

inline void useFailure(JpegFailure& failure) {
    jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpBack;
    failure.manager.emit_message = noteMessage;
    failure.dataRanOut = false;
    failure.tooManyScans = false;
}

}  // namespace lumipad

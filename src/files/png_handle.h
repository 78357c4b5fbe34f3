// What the PNG reader and writer share. libpng reports errors by longjmp: the functions that call
// setjmp hold no C++ object with a destructor, and everything that needs freeing lives in their
// callers.
#pragma once

#include <png.h>

namespace lumipad {

[[noreturn]] inline void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void ignorePngWarning(png_structp, png_const_charp) {}

// libpng's read and write structs each come with an info struct, made and freed in pairs.
template <png_structp (*create)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr),
          void (*destroy)(png_structpp, png_infopp)>
class PngHandle {
  public:
    PngHandle() {
        png_ = create(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngHandle() { destroy(&png_, info_ ? &info_ : nullptr); }
    PngHandle(const PngHandle&) = delete;
    PngHandle& operator=(const PngHandle&) = delete;

    // False when libpng could not allocate them.
    bool made() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

inline void destroyReadStruct(png_structpp png, png_infopp info) {
    png_destroy_read_struct(png, info, nullptr);
}

using PngReader = PngHandle<png_create_read_struct, destroyReadStruct>;
using PngWriter = PngHandle<png_create_write_struct, png_destroy_write_struct>;

}  // namespace lumipad

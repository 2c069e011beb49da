/*
 * Encodes an RGBA picture as PNG in memory with libpng's simplified writer, which runs twice over
 * the same pixels: once to learn the size and once to fill the buffer.
 */
#include "capture/png_encoder.h"

#include <png.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "capture/window_capture.h"

namespace tansel::capture {

namespace {

// libpng's simplified writer reports through the image record, without a jump out of C++.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  // Falls back to a fixed text, so that the error is not empty when libpng left no message.
  std::string failure() const {
    return image.message[0] == '\0' ? std::string("the picture cannot be encoded") : image.message;
  }
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& picture) {
  const std::size_t row = std::size_t{picture.width} * 4;
  // The pixels must be exactly width × 4 × height bytes, without padding. A row must also fit
  // libpng's signed 32-bit stride, which allows at most 536,870,911 pixels across.
  if (picture.width == 0 || picture.height == 0 || picture.pixels.size() != row * picture.height ||
      row > std::size_t{std::numeric_limits<png_int_32>::max()}) {
    return fail(AppError::capture("the picture has no pixels to encode"));
  }
  PngImage png;
  png.image.width = picture.width;
  png.image.height = picture.height;
  png.image.format = PNG_FORMAT_RGBA;
  const auto stride = static_cast<png_int_32>(row);
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes no picture and only stores the needed number of bytes in
  // `size`.
  if (png_image_write_to_memory(&png.image, nullptr, &size, 0, picture.pixels.data(), stride,
                                nullptr) == 0) {
    return fail(AppError::capture(png.failure()));
  }
  std::vector<std::uint8_t> bytes(size);
  if (png_image_write_to_memory(&png.image, bytes.data(), &size, 0, picture.pixels.data(), stride,
                                nullptr) == 0) {
    return fail(AppError::capture(png.failure()));
  }
  // The second call sets `size` to the bytes it wrote, so anything beyond them is dropped.
  bytes.resize(size);
  return bytes;
}

}  // namespace tansel::capture

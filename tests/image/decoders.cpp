/*
 * Decodes PNG and JPEG files with libpng and libjpeg into plain structs that tests can compare.
 * DecodeFile opens the file, hands it to one of the two decoders and closes it again. Both
 * libraries report fatal errors by a long jump back into the decoder, which releases the library's
 * state and returns a default result. So ok is true only when decoding ran to its end.
 */
#include "decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

DecodedPng DecodePngFrom(FILE* file) {
  DecodedPng out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng jumps here when an error occurs in a later call. This must
  // come before the first read, and what was gathered so far is dropped for an empty result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DecodedPng{};
  }
  png_init_io(png, file);
  // The identity transform leaves samples as the file stores them, so the rows keep the file's own
  // channel count and bit depth.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.colorType = png_get_color_type(png, info);
  out.interlace = png_get_interlace_type(png, info);
  png_fixed_point gamma = 0;
  out.hasGamma = png_get_gAMA_fixed(png, info, &gamma) != 0;
  out.gammaFixed = gamma;
  png_timep time = nullptr;
  if (png_get_tIME(png, info, &time) && time) {
    out.hasTime = true;
    out.year = time->year, out.month = time->month, out.day = time->day;
    out.hour = time->hour, out.minute = time->minute, out.second = time->second;
  }
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    out.texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
    out.textCompression.push_back(texts[i].compression);
  }
  png_bytepp rows = png_get_rows(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // The row pointers belong to the PNG structs, so the bytes are copied out before those are
  // destroyed.
  for (unsigned r = 0; r < out.height; ++r) out.rows.emplace_back(rows[r], rows[r] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  out.ok = true;
  return out;
}

// The standard manager must stay the first member: libjpeg only holds a pointer to it, and Jump
// casts that pointer back to the whole struct to find the jump buffer.
struct ErrorJump {
  jpeg_error_mgr standard;
  std::jmp_buf back;
};
void Jump(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1); }

DecodedJpeg DecodeJpegFrom(FILE* file) {
  DecodedJpeg out;
  jpeg_decompress_struct info{};
  ErrorJump errors{};
  info.err = jpeg_std_error(&errors.standard);
  // The default error_exit ends the process, which would take the whole test run with it.
  errors.standard.error_exit = &Jump;
  // Set before the decompressor is created, since creating it can already raise an error.
  if (setjmp(errors.back)) {
    jpeg_destroy_decompress(&info);
    return DecodedJpeg{};
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  out.width = info.image_width;
  out.height = info.image_height;
  out.components = info.num_components;
  out.progressive = info.progressive_mode;
  out.arithmetic = info.arith_code;
  // The slot stays null unless the file defined table 0 before its first scan; both values then
  // remain 0.
  if (info.quant_tbl_ptrs[0]) {
    out.lumaQuant0 = info.quant_tbl_ptrs[0]->quantval[0];
    out.lumaQuant63 = info.quant_tbl_ptrs[0]->quantval[63];
  }
  jpeg_start_decompress(&info);
  std::vector<unsigned char> row(size_t(info.output_width) * size_t(info.output_components));
  // jpeg_read_scanlines advances output_scanline, which ends the loop. The one row buffer is
  // reused, and push_back stores a copy of it.
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    out.rows.push_back(row);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out.ok = true;
  return out;
}

// Opens the file, decodes it and closes it.
template <typename Decoded>
Decoded DecodeFile(const std::string& path, Decoded (*decode)(FILE*)) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Decoded{};
  Decoded decoded = decode(file);
  std::fclose(file);
  return decoded;
}

}  // namespace

DecodedPng DecodePng(const std::string& path) { return DecodeFile(path, &DecodePngFrom); }
DecodedJpeg DecodeJpeg(const std::string& path) { return DecodeFile(path, &DecodeJpegFrom); }

// libpng, for the icons and pictures of program source and screenshots.
#include <png.h>

#include "host/libraries/lazy_library.h"

namespace {
// Every png_ wrapper below forwards to this library under libpng's own name and argument list, so
// code built against png.h calls these definitions.
arbor::LazyLibrary g_png("libpng16.so.16", "a PNG file");
}  // namespace

#define PNG(function) ARBOR_REAL(g_png, function)

extern "C" {

// Structs are created and destroyed in pairs. A read struct goes with png_destroy_read_struct,
// which also frees the info and end-info structs passed to it. A write struct goes with
// png_destroy_write_struct.
png_structp png_create_read_struct(png_const_charp version, png_voidp error, png_error_ptr on_error,
                                   png_error_ptr on_warning) {
  return PNG(png_create_read_struct)(version, error, on_error, on_warning);
}
png_structp png_create_write_struct(png_const_charp version, png_voidp error, png_error_ptr on_error,
                                    png_error_ptr on_warning) {
  return PNG(png_create_write_struct)(version, error, on_error, on_warning);
}
// Needs a png struct from one of the creators above; the matching destroy call frees the info
// struct it returns.
png_infop png_create_info_struct(png_const_structrp png) { return PNG(png_create_info_struct)(png); }
void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp end) {
  PNG(png_destroy_read_struct)(png, info, end);
}
void png_destroy_write_struct(png_structpp png, png_infopp info) { PNG(png_destroy_write_struct)(png, info); }
// png_error never returns, because it leaves through the error handler's jump. png.h declares it
// as not returning, so the builtin tells the compiler that control never reaches the end of this
// wrapper.
void png_error(png_const_structrp png, png_const_charp message) {
  PNG(png_error)(png, message);
  __builtin_unreachable();
}
// Like png_error: png_longjmp leaves through longjmp, and control never comes back here.
void png_longjmp(png_const_structrp png, int value) {
  PNG(png_longjmp)(png, value);
  __builtin_unreachable();
}
// libpng's png_jmpbuf macro expands to a call of this function, so every setjmp recovery point set
// through it gets its jmp_buf from here.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr jump, size_t size) {
  return PNG(png_set_longjmp_fn)(png, jump, size);
}
png_voidp png_get_error_ptr(png_const_structrp png) { return PNG(png_get_error_ptr)(png); }
png_voidp png_get_io_ptr(png_const_structrp png) { return PNG(png_get_io_ptr)(png); }
void png_set_read_fn(png_structrp png, png_voidp io, png_rw_ptr read) { PNG(png_set_read_fn)(png, io, read); }
void png_set_write_fn(png_structrp png, png_voidp io, png_rw_ptr write, png_flush_ptr flush) {
  PNG(png_set_write_fn)(png, io, write, flush);
}
// These limits cap the accepted width and height and, in the next function, the memory one chunk
// may allocate. They act while reading, so they must be set before png_read_info.
void png_set_user_limits(png_structrp png, png_uint_32 width, png_uint_32 height) {
  PNG(png_set_user_limits)(png, width, height);
}
void png_set_chunk_malloc_max(png_structrp png, png_alloc_size_t most) { PNG(png_set_chunk_malloc_max)(png, most); }
// Usual read order: png_read_info, then the png_set_* transforms, then png_read_update_info so
// that png_get_rowbytes reflects them, then png_read_image and png_read_end.
void png_read_info(png_structrp png, png_inforp info) { PNG(png_read_info)(png, info); }
void png_read_update_info(png_structrp png, png_inforp info) { PNG(png_read_update_info)(png, info); }
void png_read_image(png_structrp png, png_bytepp rows) { PNG(png_read_image)(png, rows); }
void png_read_end(png_structrp png, png_inforp info) { PNG(png_read_end)(png, info); }
png_uint_32 png_get_IHDR(png_const_structrp png, png_const_inforp info, png_uint_32* width, png_uint_32* height,
                         int* depth, int* colour, int* interlace, int* compression, int* filter) {
  return PNG(png_get_IHDR)(png, info, width, height, depth, colour, interlace, compression, filter);
}
png_uint_32 png_get_PLTE(png_const_structrp png, png_inforp info, png_colorp* palette, int* count) {
  return PNG(png_get_PLTE)(png, info, palette, count);
}
png_uint_32 png_get_tRNS(png_const_structrp png, png_inforp info, png_bytep* alpha, int* count,
                         png_color_16p* colour) {
  return PNG(png_get_tRNS)(png, info, alpha, count, colour);
}
size_t png_get_rowbytes(png_const_structrp png, png_const_inforp info) { return PNG(png_get_rowbytes)(png, info); }
// These transforms change the rows png_read_image delivers: palettes and low bit depths are
// expanded, 16-bit samples are cut to 8, packed pixels are unpacked to bytes, gray becomes RGB,
// and a filler byte is added as a fourth channel.
void png_set_expand(png_structrp png) { PNG(png_set_expand)(png); }
void png_set_strip_16(png_structrp png) { PNG(png_set_strip_16)(png); }
void png_set_packing(png_structrp png) { PNG(png_set_packing)(png); }
void png_set_gray_to_rgb(png_structrp png) { PNG(png_set_gray_to_rgb)(png); }
void png_set_filler(png_structrp png, png_uint_32 filler, int flags) { PNG(png_set_filler)(png, filler, flags); }
// Returns the number of passes an interlaced image needs and makes png_read_image put them
// together.
int png_set_interlace_handling(png_structrp png) { return PNG(png_set_interlace_handling)(png); }
void png_set_IHDR(png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height, int depth,
                  int colour, int interlace, int compression, int filter) {
  PNG(png_set_IHDR)(png, info, width, height, depth, colour, interlace, compression, filter);
}
void png_set_PLTE(png_structrp png, png_inforp info, png_const_colorp palette, int count) {
  PNG(png_set_PLTE)(png, info, palette, count);
}
void png_set_tRNS(png_structrp png, png_inforp info, png_const_bytep alpha, int count, png_const_color_16p colour) {
  PNG(png_set_tRNS)(png, info, alpha, count, colour);
}
// Write order: png_set_IHDR and any palette or transparency, then png_write_info, then one
// png_write_row per row from top to bottom, then png_write_end.
void png_write_info(png_structrp png, png_const_inforp info) { PNG(png_write_info)(png, info); }
void png_write_row(png_structrp png, png_const_bytep row) { PNG(png_write_row)(png, row); }
void png_write_end(png_structrp png, png_inforp info) { PNG(png_write_end)(png, info); }

}  // extern "C"

// vid_info_texts.h -- vid_info's four texts held on the heap, as the SDL and canvas back-ends fill them.
#pragma once

#include <cstddef>

// The size of each text's block, its terminator included.
constexpr std::size_t vid_oem_string_size = 8;
constexpr std::size_t vid_vendor_name_size = 40;
constexpr std::size_t vid_product_name_size = 16;
constexpr std::size_t vid_product_revision_size = 40;

// Sets vid_info's four texts to zero-filled blocks of the sizes above holding copies of these, each cut
// to its block; a text whose block cannot be had stays null. The texts held before are freed first. The
// SDL and canvas back-ends' vid_detect rely on it.
void vid_set_texts(const char* oem, const char* vendor, const char* product, const char* revision);
// Frees vid_info's four texts and sets them to null; the same back-ends' vid_detect and vid_shutdown
// rely on it.
void vid_free_texts();

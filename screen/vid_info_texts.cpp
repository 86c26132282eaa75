// vid_info_texts.cpp -- vid_info's four texts on the heap, for the back-ends that make them up themselves.
#include "vid_info_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vid.h"

namespace {

char* copy_text(const char* text, std::size_t size)
{
    // malloc and memset, not calloc: the DOS run-time library, which also builds this file, has no calloc.
    char* block = static_cast<char*>(std::malloc(size));
    if (block) {
        std::memset(block, 0, size);
        std::snprintf(block, size, "%s", text);
    }
    return block;
}

}  // namespace

void vid_set_texts(const char* oem, const char* vendor, const char* product, const char* revision)
{
    vid_free_texts();
    vid_info.oem_string = copy_text(oem, vid_oem_string_size);
    vid_info.vendor_name = copy_text(vendor, vid_vendor_name_size);
    vid_info.product_name = copy_text(product, vid_product_name_size);
    vid_info.product_revision = copy_text(revision, vid_product_revision_size);
}

void vid_free_texts()
{
    std::free(vid_info.oem_string);
    std::free(vid_info.vendor_name);
    std::free(vid_info.product_name);
    std::free(vid_info.product_revision);
    vid_info.oem_string = vid_info.vendor_name = vid_info.product_name = vid_info.product_revision = nullptr;
}

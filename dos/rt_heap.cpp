// rt_heap.cpp -- the run-time library's heap: first fit, split on allocation, merged on release.
#include "rt_heap.h"

namespace {

// The header sits in the first rt_heap_alignment bytes, so the address handed out keeps the alignment.
constexpr std::size_t header_size = rt_heap_alignment;
static_assert(sizeof(rt_heap_block) <= header_size);

// A remainder smaller than this stays with the block it was cut from.
constexpr std::size_t smallest_block = header_size + rt_heap_alignment;

std::uintptr_t address(const rt_heap_block* b) { return reinterpret_cast<std::uintptr_t>(b); }

}  // namespace

void rt_heap_init(rt_heap& heap, void* start, std::size_t size)
{
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (first + rt_heap_alignment - 1) & ~std::uintptr_t(rt_heap_alignment - 1);
    heap.free_list = nullptr;
    heap.start = heap.end = aligned;
    if (aligned - first >= size)
        return;
    const std::size_t usable = (size - (aligned - first)) & ~std::size_t(rt_heap_alignment - 1);
    if (usable < smallest_block)
        return;
    heap.end = aligned + usable;
    heap.free_list = reinterpret_cast<rt_heap_block*>(aligned);
    heap.free_list->size = usable;
    heap.free_list->next = nullptr;
}

void* rt_heap_alloc(rt_heap& heap, std::size_t size)
{
    // A size so large that the header and the rounding would wrap cannot be served.
    if (size > heap.end - heap.start)
        return nullptr;
    std::size_t needed = (size + header_size + rt_heap_alignment - 1) & ~std::size_t(rt_heap_alignment - 1);
    if (needed < smallest_block)
        needed = smallest_block;
    for (rt_heap_block** link = &heap.free_list; *link != nullptr; link = &(*link)->next) {
        rt_heap_block* b = *link;
        if (b->size < needed)
            continue;
        if (b->size - needed >= smallest_block) {
            rt_heap_block* rest = reinterpret_cast<rt_heap_block*>(address(b) + needed);
            rest->size = b->size - needed;
            rest->next = b->next;
            b->size = needed;
            *link = rest;
        } else {
            *link = b->next;
        }
        return reinterpret_cast<void*>(address(b) + header_size);
    }
    return nullptr;
}

void rt_heap_free(rt_heap& heap, void* block)
{
    if (block == nullptr)
        return;
    rt_heap_block* b = reinterpret_cast<rt_heap_block*>(reinterpret_cast<std::uintptr_t>(block) - header_size);
    rt_heap_block* before = nullptr;
    rt_heap_block* after = heap.free_list;
    while (after != nullptr && address(after) < address(b)) {
        before = after;
        after = after->next;
    }
    b->next = after;
    if (after != nullptr && address(b) + b->size == address(after)) {
        b->size += after->size;
        b->next = after->next;
    }
    if (before != nullptr && address(before) + before->size == address(b)) {
        before->size += b->size;
        before->next = b->next;
    } else if (before != nullptr) {
        before->next = b;
    } else {
        heap.free_list = b;
    }
}

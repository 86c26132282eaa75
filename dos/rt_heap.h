// rt_heap.h -- the run-time library's heap: first fit over one memory range, blocks merged on release.
#pragma once

#include <cstddef>
#include <cstdint>

// Free blocks form a list in address order; each block starts with its header.
struct rt_heap_block {
    std::size_t size;        // bytes of the whole block, header included
    rt_heap_block* next;     // the next free block; unused while the block is taken
};

struct rt_heap {
    rt_heap_block* free_list;
    std::uintptr_t start, end;   // the range the heap manages
};

// Every block and every address handed out is aligned to this.
constexpr std::size_t rt_heap_alignment = 16;

// Takes over [start, start + size); the heap is empty when that holds less than one block.
void rt_heap_init(rt_heap& heap, void* start, std::size_t size);
// A block of at least size bytes aligned to rt_heap_alignment, or null when none is free.
void* rt_heap_alloc(rt_heap& heap, std::size_t size);
// Gives a block of rt_heap_alloc back; null is ignored.
void rt_heap_free(rt_heap& heap, void* block);

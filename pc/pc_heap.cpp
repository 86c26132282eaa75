// pc_heap.cpp -- the run-time library's heap as the program sees it: blocks counted, and as much room as
// the profile gives.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "dos_platform.h"
#include "pc_state.h"

namespace {

struct block {
    std::size_t size;
    std::uint32_t power_on;   // which power-on it was handed out after
};

// The heap outlives power-ons (a test may power on again in the same process); the counts in pc
// cover the blocks taken since the last one.
std::unordered_map<void*, block>& live_blocks()
{
    static std::unordered_map<void*, block> blocks;
    return blocks;
}

}  // namespace

void* dos_alloc(std::size_t size)
{
    if (pc.profile.heap_bytes != 0 && size > pc.profile.heap_bytes - std::min(pc.heap_used, pc.profile.heap_bytes))
        return nullptr;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        return nullptr;
    live_blocks()[p] = {size, pc_power_ons};
    pc.heap_used += size;
    ++pc.heap_blocks;
    return p;
}

void dos_free(void* p)
{
    if (p == nullptr)
        return;
    auto& blocks = live_blocks();
    const auto it = blocks.find(p);
    if (it == blocks.end()) {
        ++pc.faults.bad_frees;
        return;
    }
    if (it->second.power_on == pc_power_ons) {
        pc.heap_used -= it->second.size;
        --pc.heap_blocks;
    }
    blocks.erase(it);
    std::free(p);
}

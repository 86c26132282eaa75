// pc_profiles.cpp -- the controller profiles: the default S3-style VBE 2.0 card and its variations.
#include "pc_profile.h"

namespace {

// Builds the table of simulated controllers: a default card and variations of it that change a few
// facts or switch on a fault. Small constructors fill pc_mode in field order, pc_s3_modes lists
// the default modes with them, and base copies that list into a fresh profile. make_profiles then
// edits one such copy per entry, and pc_profiles keeps the finished table for the life of the
// program. Lookups by name hand out pointers into that table.
pc_mode text(std::uint16_t n, std::uint16_t columns, std::uint16_t rows)
{
    return {n, columns, rows, 4, pc_model_text, 0, 0, 0, 0, 0, 0, 0, 0};
}
// The mask fields stay 0 because only direct-colour modes describe their pixels by size and
// position. Four bits per pixel still counts as one byte in pc_mode_bytes_per_pixel.
pc_mode planar(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 4, pc_model_planar, 0, 0, 0, 0, 0, 0, 0, 0}; }
pc_mode packed(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 8, pc_model_packed, 0, 0, 0, 0, 0, 0, 0, 0}; }
// 5:5:5 with one reserved bit, reported as 15 bits per pixel.
pc_mode rgb555(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 15, pc_model_direct, 5, 10, 5, 5, 5, 0, 1, 15}; }
pc_mode rgb565(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 16, pc_model_direct, 5, 11, 6, 5, 5, 0, 0, 0}; }
pc_mode rgb888(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 24, pc_model_direct, 8, 16, 8, 8, 8, 0, 0, 0}; }
pc_mode rgb888x(std::uint16_t n, std::uint16_t w, std::uint16_t h) { return {n, w, h, 32, pc_model_direct, 8, 16, 8, 8, 8, 0, 8, 24}; }

// Everything not set here keeps the default member values in pc_profile.h, so changing a default
// there changes every profile that does not override it.
pc_profile base(const char* name, const char* summary)
{
    pc_profile p;
    p.name = name;
    p.summary = summary;
    p.modes = pc_s3_modes();
    return p;
}

void remove_mode(pc_profile& p, std::uint16_t number)
{
    for (auto it = p.modes.begin(); it != p.modes.end(); ++it)
        if (it->number == number) {
            // erase invalidates the iterator, so the loop must end here; a number that is not
            // listed leaves the modes as they were.
            p.modes.erase(it);
            return;
        }
}

// The pointer goes into p.modes and holds only until that vector is inserted into, erased from or
// cleared. Null when the number is missing.
pc_mode* find_mode(pc_profile& p, std::uint16_t number)
{
    for (pc_mode& m : p.modes)
        if (m.number == number)
            return &m;
    return nullptr;
}

// Push order is table order, and the default must stay first. Each block owns its p, so no change
// leaks into the next entry.
std::vector<pc_profile> make_profiles()
{
    std::vector<pc_profile> all;
    all.push_back(base("s3", "VBE 2.0 S3 Trio64-style card, 2 MB, 64 KB banks, linear buffer at C0000000h"));
    {
        pc_profile p = base("vbe12", "VBE 1.2 card: no 2.0 texts (stale pointers left in their fields), no linear buffer");
        p.version = 0x0102;
        p.stale_pointers = true;
        p.lfb_base = 0;
        all.push_back(p);
    }
    {
        pc_profile p = base("vbe30", "VBE 3.0 card that takes CRTC timings with a mode set");
        p.version = 0x0300;
        p.product = "Simulated VBE 3.0 controller";
        p.accepts_crtc = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("gran4k", "4 KB window granularity with 64 KB windows");
        // A 64 KB step through video memory is now 64 / 4 = 16 window positions instead of 1.
        p.granularity_kb = 4;
        all.push_back(p);
    }
    {
        pc_profile p = base("gran16k", "16 KB granularity, Cirrus-style, both windows usable");
        p.granularity_kb = 16;
        p.window_b_usable = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("rgb16", "640 x 480: 5:5:5 reported as 16 bits with one reserved bit, 5:6:5, 24-bit 8:8:8");
        // Only the reported depth changes: the masks still say 5:5:5 plus one reserved bit, so a
        // host has to tell this mode from 5:6:5 by the masks. Both find_mode calls rely on 110h
        // and 112h being in pc_s3_modes.
        find_mode(p, 0x110)->bpp = 16;
        *find_mode(p, 0x112) = rgb888(0x112, 640, 480);
        all.push_back(p);
    }
    {
        pc_profile p = base("mode13", "lists the VGA 320 x 200 x 8 mode 13h first");
        p.modes.insert(p.modes.begin(), packed(0x13, 320, 200));
        all.push_back(p);
    }
    {
        pc_profile p = base("no800x600", "lists no 800 x 600 x 8 mode");
        remove_mode(p, 0x103);
        all.push_back(p);
    }
    {
        pc_profile p = base("texts_in_block", "keeps its texts and mode list in the caller's VbeInfoBlock");
        p.table_place = pc_table_place::info_block;
        all.push_back(p);
    }
    {
        pc_profile p = base("no_vendor", "VBE 2.0 with a 0:0 vendor name pointer");
        p.vendor = nullptr;
        all.push_back(p);
    }
    {
        pc_profile p = base("list_null", "a 0:0 mode list pointer");
        p.list_null = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("list_empty", "a mode list that begins with FFFFh");
        // list_null stays false here: the list exists but has no entry before its end mark.
        p.modes.clear();
        all.push_back(p);
    }
    {
        pc_profile p = base("runaway", "texts and mode list unterminated at the top of conventional memory");
        p.table_place = pc_table_place::top_of_memory;
        all.push_back(p);
    }
    {
        pc_profile p = base("cpu386", "a 386 host: EFLAGS bit 21 does not flip");
        p.cpuid = false;
        all.push_back(p);
    }
    {
        pc_profile p = base("windows", "a DOS box of a running Windows 4.0");
        p.windows_version = 0x0400;
        all.push_back(p);
    }
    {
        pc_profile p = base("no_info", "fault: 4F00h fails");
        p.info_fails = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("lower_signature", "signature \"vesa\" in lower case");
        // Four separate characters, because signature has no room for the terminator a string
        // literal would bring.
        const char lower[4] = {'v', 'e', 's', 'a'};
        for (int i = 0; i < 4; ++i)
            p.signature[i] = lower[i];
        all.push_back(p);
    }
    {
        pc_profile p = base("bad_signature", "fault: the block begins with garbage");
        const char garbage[4] = {'\xDE', '\xAD', 'B', 'F'};
        for (int i = 0; i < 4; ++i)
            p.signature[i] = garbage[i];
        all.push_back(p);
    }
    {
        pc_profile p = base("no_table_memory", "fault: the heap has room for the texts but not the mode table");
        p.heap_bytes = 200;
        all.push_back(p);
    }
    {
        pc_profile p = base("mode_info_fails", "fault: 4F01h fails for mode 103h");
        p.mode_info_fails_for = 0x103;
        all.push_back(p);
    }
    {
        pc_profile p = base("set_mode_fails", "fault: 4F02h fails");
        p.set_mode_fails = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("mapping_fails", "fault: DPMI 0800h cannot map the linear buffer");
        p.mapping_fails = true;
        all.push_back(p);
    }
    {
        pc_profile p = base("no_frame_memory", "fault: the heap has 64 KB, no room for a back buffer");
        p.heap_bytes = 65536;
        all.push_back(p);
    }
    {
        pc_profile p = base("granularity0", "fault: WinGranularity reads 0");
        // A host that divides by the granularity to find a window position meets a zero divisor
        // with this profile.
        p.granularity_kb = 0;
        all.push_back(p);
    }
    return all;
}

}  // namespace

// Two sizes show the 2 MB limit: 1152 x 864 at 2 bytes is 1,990,656 of 2,097,152 bytes, while 1024
// x 768 at 4 bytes would need 3,145,728 and is left out. The edits in make_profiles depend on
// 103h, 110h and 112h being here.
std::vector<pc_mode> pc_s3_modes()
{
    // The standard VESA numbers, then the S3 extensions; only modes that fit in 2 MB.
    return {
        packed(0x100, 640, 400),  packed(0x101, 640, 480),  planar(0x102, 800, 600),  packed(0x103, 800, 600),
        planar(0x104, 1024, 768), packed(0x105, 1024, 768), planar(0x106, 1280, 1024), packed(0x107, 1280, 1024),
        text(0x108, 80, 60),      text(0x109, 132, 25),     text(0x10A, 132, 43),     text(0x10B, 132, 50),
        text(0x10C, 132, 60),     rgb555(0x10D, 320, 200),  rgb565(0x10E, 320, 200),  rgb888x(0x10F, 320, 200),
        rgb555(0x110, 640, 480),  rgb565(0x111, 640, 480),  rgb888x(0x112, 640, 480), rgb555(0x113, 800, 600),
        rgb565(0x114, 800, 600),  rgb888x(0x115, 800, 600), rgb555(0x116, 1024, 768), rgb565(0x117, 1024, 768),
        packed(0x120, 1600, 1200), packed(0x150, 320, 200), packed(0x151, 320, 240),  packed(0x152, 320, 400),
        packed(0x153, 320, 480),  rgb555(0x160, 320, 240),  rgb555(0x161, 320, 400),  rgb555(0x162, 320, 480),
        rgb555(0x165, 640, 400),  rgb565(0x170, 320, 240),  rgb565(0x171, 320, 400),  rgb565(0x172, 320, 480),
        rgb565(0x175, 640, 400),  rgb888x(0x190, 320, 240), rgb888x(0x191, 320, 400), rgb888x(0x192, 320, 480),
        packed(0x207, 1152, 864), rgb555(0x209, 1152, 864),
    };
}

const std::vector<pc_profile>& pc_profiles()
{
    // Built on the first call and never changed after, so references and pointers into it stay
    // good until the program ends.
    static const std::vector<pc_profile> all = make_profiles();
    return all;
}

const pc_profile* pc_find_profile(const std::string& name)
{
    for (const pc_profile& p : pc_profiles())
        if (p.name == name)
            return &p;
    return nullptr;
}

const pc_mode* pc_profile_mode(const pc_profile& p, std::uint16_t number)
{
    for (const pc_mode& m : p.modes)
        if (m.number == number)
            return &m;
    return nullptr;
}

std::uint32_t pc_mode_bytes_per_pixel(const pc_mode& m)
{
    if (m.memory_model != pc_model_direct)
        return 1;
    // Rounds up to whole bytes: 15 bits give 22 / 8 = 2, 24 give 31 / 8 = 3 and 32 give 39 / 8 =
    // 4.
    return (m.bpp + 7u) / 8u;
}

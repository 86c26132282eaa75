/* image.ld -- the flat protected-mode image: linked at offset 0 of its segments, header first. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0;
    .text : {
        KEEP(*(.header))
        *(.text .text.*)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    .init_array : ALIGN(4) {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : ALIGN(16) {
        *(.data .data.*)
        . = ALIGN(16);
    }
    .bss (NOLOAD) : ALIGN(16) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /* 256 KB of stack: vid_select_font returns a 32 KB record by value. */
    . = ALIGN(16);
    . += 0x40000;
    __stack_top = .;
    __image_end = .;
    .fini_array : { *(.fini_array .dtors) }
    ASSERT(SIZEOF(.fini_array) == 0, "destructor functions are not run: register them with atexit")
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    }
}

; bios_wait_rom.asm -- an option ROM that gives QEMU's firmware a broken int 15h AH = 86h, as some real
; firmware has: with -DREFUSE the wait is refused (carry set, AH = 86h), else it returns at once as a
; success. Every other int 15h call goes on to the BIOS. qemu_run.py sets the checksum byte.

bits 16
cpu 8086
org 0

%include "option_rom.inc"

        rom_header
        ; The BIOS calls here (far) once while it starts: int 15h is put through this ROM.
        push ds
        push ax
        xor ax, ax
        mov ds, ax
        hook_vector 15h, int15_handler, old_int15
        pop ax
        pop ds
        retf

int15_handler:
        cmp ah, 86h
        je .wait
        jmp far [cs:old_int15]
%ifdef REFUSE
.wait:  mov ah, 86h                             ; function not supported
        stc
%else
.wait:  xor ah, ah
        clc
%endif
        retf 2

old_int15       dd 0

        times 511 - ($ - $$) db 0
        db 0                                    ; the checksum byte

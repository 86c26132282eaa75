; a20_off_rom.asm -- an option ROM that gives QEMU's firmware the A20 faults some real firmware has:
;   -DMOVE_OFF     the block move (int 15h AH = 87h) leaves A20 off behind it
;   -DSTART_OFF    A20 is off when the disk boots (turned off at every int 13h call, the disk's
;                  reads), and the BIOS's own A20 calls (AX = 2400h to 2403h) are refused, so that
;                  port 92h or the keyboard controller must switch it
;   -DKBC_ONLY     with START_OFF: AX = 2403h answers, saying A20 goes through the keyboard
;                  controller only (no port 92h)
; Every other int 15h call goes on to the BIOS. qemu_run.py sets the checksum byte.

bits 16
cpu 8086
org 0

%include "option_rom.inc"

        rom_header
        ; The BIOS calls here (far) once while it starts: int 15h (and 13h) are put through this ROM.
        push ds
        push ax
        xor ax, ax
        mov ds, ax
        hook_vector 15h, int15_handler, old_int15
%ifdef START_OFF
        hook_vector 13h, int13_handler, old_int13
%endif
        pop ax
        pop ds
        retf

int15_handler:
%ifdef START_OFF
        cmp ax, 2403h
        je .query
        cmp ah, 24h
        je .refuse
%endif
%ifdef MOVE_OFF
        cmp ah, 87h
        je .move
%endif
        jmp far [cs:old_int15]
%ifdef START_OFF
.query:
  %ifdef KBC_ONLY
        mov bx, 1                               ; the keyboard controller only
        xor ah, ah
        clc
        retf 2
  %endif
.refuse:
        mov ah, 86h                             ; not supported
        stc
        retf 2
%endif
%ifdef MOVE_OFF
.move:  pushf
        call far [cs:old_int15]
        pushf
        push ax
        in al, 92h                              ; A20 off through the chipset's gate
        and al, 0FDh
        out 92h, al
        pop ax
        popf
        retf 2
%endif

old_int15       dd 0
%ifdef START_OFF
old_int13       dd 0

int13_handler:
        push ax
        in al, 92h
        and al, 0FDh
        out 92h, al
        pop ax
        jmp far [cs:old_int13]
%endif

        times 511 - ($ - $$) db 0
        db 0                                    ; the checksum byte

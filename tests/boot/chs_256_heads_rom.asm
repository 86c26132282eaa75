; chs_256_heads_rom.asm -- an option ROM that makes QEMU's first hard disk look as some real firmware
; reports one: no extended reads (int 13h AH = 41h refused) and a geometry of 256 heads (AH = 08h gives
; DH = FFh) and 63 sectors a track; AH = 02h reads in that geometry are turned into the BIOS's own
; extended reads. Every other call, and every other drive, goes on to the BIOS. qemu_run.py sets the
; checksum byte.

bits 16
cpu 386
org 0

%include "option_rom.inc"

heads           equ 256
sectors         equ 63

        rom_header
        ; The BIOS calls here (far) once while it starts: int 13h is put through this ROM.
        push ds
        push ax
        xor ax, ax
        mov ds, ax
        hook_vector 13h, int13_handler, old_int13
        pop ax
        pop ds
        retf

int13_handler:
        cmp dl, 80h
        jne .bios
        cmp ah, 41h
        je .no_extensions
        cmp ah, 08h
        je .geometry
        cmp ah, 02h
        je .read
.bios:  jmp far [cs:old_int13]

.no_extensions:
        mov ah, 01h                             ; invalid function
        stc
        retf 2

.geometry:
        mov cx, (0 << 8) | sectors              ; one cylinder (number 0), 63 sectors
        mov dh, heads - 1
        mov dl, 1                               ; one hard disk
        xor ah, ah
        clc
        retf 2

        ; AL sectors at cylinder CH (bits 8 and 9 in CL's top bits), head DH, sector CL & 3Fh, to ES:BX.
.read:  push ds
        push si
        push edi
        push edx
        movzx edx, dh                           ; the head
        mov di, cx
        and di, 0C0h
        shl di, 2
        push cx
        mov cl, ch
        xor ch, ch
        or di, cx                               ; the cylinder
        pop cx
        movzx edi, di
        imul edi, edi, heads
        add edi, edx
        imul edi, edi, sectors
        movzx edx, cl
        and dl, 3Fh
        dec edx
        add edi, edx                            ; the sector number
        ; The extended read's packet on the stack, 16 bytes at SS:SP.
        push dword 0
        push edi
        push es
        push bx
        xor ah, ah
        push ax
        push word 10h
        mov si, sp
        push ss
        pop ds
        mov dl, 80h
        mov ah, 42h
        pushf
        call far [cs:old_int13]
        mov si, sp                              ; (MOV, LEA and POP keep the BIOS's carry)
        mov al, [ss:si + 2]                     ; the sectors read
        lea sp, [si + 16]
        pop edx
        pop edi
        pop si
        pop ds
        retf 2

old_int13       dd 0

        times 511 - ($ - $$) db 0
        db 0                                    ; the checksum byte

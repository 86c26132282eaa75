; breakin.asm -- stands in for the keyboard BIOS on Ctrl+Break: a resident .COM program whose timer-tick
; handler (int 1Ch) calls int 1Bh once, as the BIOS does when the key combination comes, about three
; seconds of ticks after it was installed. The tick runs whenever interrupts are on, so the break
; arrives during whatever program runs next.
bits 16
cpu 8086
org 100h

break_after     equ 55                  ; ticks of 1/18.2 s

start:
        jmp install

old_1c          dd 0
ticks           dw 0

tick:
        inc word [cs:ticks]
        cmp word [cs:ticks], break_after
        jne .chain
        int 1Bh
.chain: jmp far [cs:old_1c]

install:
        mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov dx, tick
        mov ax, 251Ch
        int 21h
        ; Keeps the PSP and everything up to here, in paragraphs.
        mov dx, (install - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h

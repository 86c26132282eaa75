; realmode_copy.asm -- the same 800 x 600 x 8 banked copy from real mode, for comparison: "frames"
; frames of seven 64 KB banks and a 21248-byte remainder from conventional memory.
; A .COM program: nasm -f bin -Dframes=N -o RMCOPY.COM realmode_copy.asm
bits 16
cpu 386
org 100h

        mov ax, 4F02h
        mov bx, 103h
        int 10h
        mov ax, cs
        add ax, 1000h
        mov [source], ax
        mov bp, frames
        test bp, bp
        jz .done
.frame: xor di, di
.bank:  mov ax, 4F05h
        xor bx, bx
        mov dx, di
        int 10h
        mov ax, 4F05h
        mov bx, 1
        mov dx, di
        int 10h
        mov ecx, 65536 / 4
        cmp di, 7
        jne .copy
        mov ecx, 21248 / 4
.copy:  push ds
        push es
        push di
        mov ds, [cs:source]
        push 0A000h
        pop es
        xor esi, esi
        xor edi, edi
        cld
        a32 rep movsd
        pop di
        pop es
        pop ds
        inc di
        cmp di, 8
        jne .bank
        dec bp
        jnz .frame
.done:  mov ax, 3
        int 10h
        mov dx, message
        mov ah, 9
        int 21h
        mov ax, 4C00h
        int 21h

source  dw 0
%defstr count frames
message db count, ' frames copied from real mode', 13, 10, '$'

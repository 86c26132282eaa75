; crt0.asm -- the image's first bytes: the header its loader reads, then the entry that clears the
; zeroed data and calls dos_start with the image's linear base (EAX) and the loader block's address (EBX).
bits 32

extern __image_end, __stack_top, __bss_start, __bss_end, dos_start
global _start

section .header progbits alloc exec nowrite align=16
_start:
        jmp near entry
        times 8 - ($ - _start) db 90h
        dd __image_end                  ; the memory the image needs, from offset 0
        dd __stack_top                  ; its initial stack pointer
entry:
        cld
        mov ebp, eax
        mov edi, __bss_start
        mov ecx, __bss_end
        sub ecx, edi
        shr ecx, 2
        xor eax, eax
        rep stosd
        push ebx
        push ebp
        call dos_start
.halt:  jmp .halt

section .note.GNU-stack noalloc noexec nowrite progbits

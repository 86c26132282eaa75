; v86check.asm -- the loader's virtual 8086 refusal, fed machine status words: with PE clear the
; check lets the start go on (a refusal then ends with status 8); with PE set it prints its message
; and ends with status 3.
; A .COM program.
bits 16
cpu 386
org 100h

status_v86 equ 3

        xor ax, ax
        call refuse_if_v86
        mov byte [pe_set], 1
        mov ax, 0FFF1h                  ; PE set, as smsw reads it under a memory manager
        call refuse_if_v86
        mov ax, 4C09h                   ; the check let virtual 8086 mode through
        int 21h

; A refusal with PE clear ends with status 8 instead.
refuse:
        cmp byte [pe_set], 0
        jne .refused
        mov al, 8
.refused:
        push ax
        mov ah, 09h
        int 21h
        pop ax
        mov ah, 4Ch
        int 21h

%include "v86_check.inc"

pe_set  db 0

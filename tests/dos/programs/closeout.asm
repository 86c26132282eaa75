; closeout.asm -- runs TRIBUTE.EXE with standard output closed and standard error where this program's
; standard output went, then ends with its exit status: the closing message then cannot be written,
; and what the program says about that comes out where a redirection of this program can catch it.
; A .COM program.
bits 16
cpu 8086
org 100h

        mov sp, stack_top
        ; Everything beyond this program and its stack goes back to DOS, for the program it starts.
        mov bx, (stack_top - $$ + 100h + 15) / 16     ; the PSP and the program, in paragraphs
        mov ah, 4Ah
        int 21h
        jc failed
        ; Standard error becomes a copy of standard output; then standard output is closed.
        mov bx, 1
        mov cx, 2
        mov ah, 46h
        int 21h
        jc failed
        mov bx, 1
        mov ah, 3Eh
        int 21h
        jc failed
        mov [exec_tail + 2], cs
        mov [exec_fcb1 + 2], cs
        mov [exec_fcb2 + 2], cs
        mov dx, program
        mov bx, exec_block
        mov ax, 4B00h
        int 21h
        ; EXEC may leave any register but CS and IP changed.
        mov bx, cs
        mov ds, bx
        mov es, bx
        mov ss, bx
        mov sp, stack_top
        jc failed
        mov ah, 4Dh
        int 21h
        mov ah, 4Ch
        int 21h
failed:
        mov ax, 4CFEh
        int 21h

program         db 'TRIBUTE.EXE', 0
tail            db 0, 13
fcb             times 16 db 0

exec_block      dw 0                    ; this program's environment
exec_tail       dw tail, 0
exec_fcb1       dw fcb, 0
exec_fcb2       dw fcb, 0

align 2
                times 256 db 0
stack_top:

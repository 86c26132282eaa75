; host_dos.asm -- the boot host's int 21h: the few DOS services tribute.exe's loader and its image call.

; int 21h: the few DOS functions the loader and its image call.
int21_handler:
        sti
        cld
        cmp ah, 40h
        je dos_write
        cmp ah, 09h
        je dos_print
        cmp ah, 4Ch
        je dos_exit
        cmp ah, 25h
        je dos_set_vector
        cmp ah, 35h
        je dos_get_vector
        cmp ah, 3Dh
        je dos_no_file
        cmp ah, 3Eh
        je dos_bad_handle
        cmp ah, 3Fh
        je dos_bad_handle
        mov ax, 1                               ; invalid function
        jmp dos_fail

dos_no_file:
        mov ax, 2
        jmp dos_fail
dos_bad_handle:
        mov ax, 6
dos_fail:
        push bp
        mov bp, sp
        or word [bp + 6], 1                     ; carry, in the flags IRET restores
        pop bp
        iret
dos_success:
        push bp
        mov bp, sp
        and word [bp + 6], 0FFFEh
        pop bp
        iret

; AH = 40h: CX bytes at DS:DX to handle BX; only standard output and error exist.
dos_write:
        cmp bx, 1
        je .write
        cmp bx, 2
        jne dos_bad_handle
.write: push si
        push cx
        mov si, dx
        call output_begin
        jcxz .end
.next:  lodsb
        call output_char
        loop .next
.end:   pop cx
        pop si
        mov ax, cx
        jmp dos_success

; AH = 09h: the text at DS:DX up to '$'.
dos_print:
        push ax
        push si
        mov si, dx
        call output_begin
.next:  lodsb
        cmp al, '$'
        je .end
        call output_char
        jmp .next
.end:   pop si
        pop ax
        iret

; AH = 25h: vector AL to DS:DX.
dos_set_vector:
        push es
        push bx
        xor bx, bx
        mov es, bx
        mov bl, al
        shl bx, 1
        shl bx, 1
        cli
        mov [es:bx], dx
        mov [es:bx + 2], ds
        sti
        pop bx
        pop es
        iret

; AH = 35h: vector AL in ES:BX.
dos_get_vector:
        push ds
        xor bx, bx
        mov ds, bx
        mov bl, al
        shl bx, 1
        shl bx, 1
        les bx, [bx]
        pop ds
        iret

; AH = 4Ch: the end, status in AL.
dos_exit:
        mov bx, cs
        mov ds, bx
        jmp finish

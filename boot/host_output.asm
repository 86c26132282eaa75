; host_output.asm -- the boot host's output: standard output to COM1 and the screen, text held back
; while a graphics mode is on, COM1 itself and the numbers the host prints.

; Standard output: output_begin asks once whether a text mode is on and brings text held back in a
; graphics mode to the screen once a text mode is back; output_char then puts AL on COM1 and the
; screen, or holds it. DS is the caller's.
output_begin:
        push ax
        mov byte [cs:output_held], 1
        call text_mode
        jc .end
        mov byte [cs:output_held], 0
        push ds
        push si
        push cx
        push cs
        pop ds
        mov si, held_text
        mov cx, [held_length]
        mov word [held_length], 0
        jcxz .done
.next:  lodsb
        call teletype
        loop .next
.done:  pop cx
        pop si
        pop ds
.end:   pop ax
        ret

output_char:
        call serial_char
        cmp byte [cs:output_held], 0
        je teletype
        push bx
        mov bx, [cs:held_length]
        cmp bx, held_size
        jae .full
        mov [cs:held_text + bx], al
        inc word [cs:held_length]
.full:  pop bx
        ret

; Writes AL through the BIOS teletype on the active page.
teletype:
        push ax
        push bx
        push bp
        mov ah, 0Fh
        push ax
        bios_int10                              ; BH = the active page
        pop ax
        mov ah, 0Eh
        mov bl, 07h
        bios_int10
        pop bp
        pop bx
        pop ax
        ret

; Carry clear when the display is in a text mode (BIOS modes 0 to 3 and 7, no VBE mode set).
text_mode:
        push ax
        push bx
        push ds
        xor ax, ax
        mov ds, ax
        mov al, [449h]
        pop ds
        cmp al, 3
        jbe .vbe
        cmp al, 7
        jne .graphics
.vbe:   push cx
        push dx
        push di
        push es
        push bp
        mov ax, 4F03h
        bios_int10
        pop bp
        pop es
        pop di
        pop dx
        pop cx
        cmp ax, 004Fh
        jne .text                               ; no VBE: the BIOS mode decides
        and bx, 3FFFh
        cmp bx, 100h
        jae .graphics
.text:  pop bx
        pop ax
        clc
        ret
.graphics:
        pop bx
        pop ax
        stc
        ret

; COM1 at 115200 baud, 8 bits, no parity, when the BIOS lists it and a UART answers there: its
; scratch register keeps what is written and its line status does not read FFh (no device).
serial_start:
        push ds
        xor ax, ax
        mov ds, ax
        mov dx, [400h]
        pop ds
        mov word [com1], 0
        test dx, dx
        jz .end
        add dx, 7
        mov al, 5Ah
        out dx, al
        in al, dx
        cmp al, 5Ah
        jne .end
        mov al, 0A5h
        out dx, al
        in al, dx
        cmp al, 0A5h
        jne .end
        sub dx, 2
        in al, dx
        cmp al, 0FFh
        je .end
        sub dx, 5
        mov [com1], dx
        add dx, 3
        mov al, 80h                             ; the divisor latch
        out dx, al
        sub dx, 3
        mov al, 1
        out dx, al
        inc dx
        xor al, al
        out dx, al
        add dx, 2
        mov al, 03h
        out dx, al
        dec dx
        mov al, 07h                             ; FIFOs on and cleared
        out dx, al
        add dx, 2
        mov al, 03h                             ; DTR and RTS
        out dx, al
.end:   ret

; Writes AL to COM1. A port that does not empty within 65,535 polls is dead and left alone from then
; on, so that it costs the run that once.
serial_char:
        push dx
        push cx
        push ax
        mov dx, [cs:com1]
        test dx, dx
        jz .end
        add dx, 5
        mov cx, 0FFFFh
.wait:  in al, dx
        test al, 20h
        jnz .send
        loop .wait
        mov word [cs:com1], 0
        jmp .end
.send:  sub dx, 5
        pop ax
        push ax
        out dx, al
.end:   pop ax
        pop cx
        pop dx
        ret

; Waits until COM1 has sent everything.
serial_drain:
        push ax
        push cx
        push dx
        mov dx, [cs:com1]
        test dx, dx
        jz .end
        add dx, 5
        mov cx, 0FFFFh
.wait:  in al, dx
        test al, 40h
        jnz .end
        loop .wait
.end:   pop dx
        pop cx
        pop ax
        ret

; The zero-terminated text at DS:SI to COM1 only.
serial_text:
        push ax
        push si
.next:  lodsb
        test al, al
        jz .end
        call serial_char
        jmp .next
.end:   pop si
        pop ax
        ret

; AX in decimal to COM1 (serial_decimal) or to standard output (print_decimal).
serial_decimal:
        push si
        mov si, serial_char
        jmp decimal
print_decimal:
        push si
        mov si, output_char
decimal:
        push ax
        push bx
        push cx
        push dx
        mov bx, 10
        xor cx, cx
.digit: xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .digit
.put:   pop ax
        add al, '0'
        call si
        loop .put
        pop dx
        pop cx
        pop bx
        pop ax
        pop si
        ret

; DX:AX in decimal to COM1, in 16-bit divisions.
serial_decimal32:
        push ax
        push bx
        push cx
        push dx
        push si
        mov bx, 10
        xor cx, cx
.digit: mov si, ax
        mov ax, dx
        xor dx, dx
        div bx                                  ; the high word's quotient, remainder in DX
        xchg ax, si
        div bx                                  ; the low word's, with that remainder on top
        push dx
        inc cx
        mov dx, si
        mov si, ax
        or si, dx
        jnz .digit
.put:   pop ax
        add al, '0'
        call serial_char
        loop .put
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; The zero-terminated text at DS:SI to standard output.
print_text:
        push ax
        push si
        call output_begin
.next:  lodsb
        test al, al
        jz .end
        call output_char
        jmp .next
.end:   pop si
        pop ax
        ret

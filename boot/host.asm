; host.asm -- the boot host: what tribute.exe's loader asks of DOS and of an XMS driver, answered from
; the BIOS alone, so that the very program DOS runs starts from a boot sector.
;
; It puts tribute.exe's load module at 1000h:0000h behind a program segment prefix, as DOS would, and
; answers:
;   int 21h  09h and 40h (standard output and error: to COM1 and, in a text mode, the BIOS teletype;
;            text written in a graphics mode waits for the text mode), 25h and 35h (vectors),
;            3Dh, 3Eh, 3Fh (no files: "not found" and "bad handle"), 4Ch (the end, below)
;   int 2Fh  4300h and 4310h (the XMS driver's presence and entry); anything else to the BIOS
;   XMS      one block of the memory above 1 MB as the BIOS reports it, moved by int 15h AH = 87h,
;            A20 by int 15h AX = 2401h, port 92h or the keyboard controller
;   int 15h  AH = 86h waits of half a second or more are announced on COM1 before the BIOS waits,
;            "host: wait N ms, video set up at tick T", so that a test knows the screen holds still;
;            all else to the BIOS. T is the BIOS tick count (0040:006Ch) as the last int 10h call
;            other than the bank switch returned: protected-mode code runs with interrupts off, so a
;            program that seeds from the tick count after setting up its display reads T.
; At the end the status is printed, written to port F4h (an emulator's exit device: QEMU ends with
; 2 x status + 1) and, where the machine goes on, a key restarts it.
;
; Everything up to the loader's processor check runs on an 8086, so that its refusal is seen.

load_segment    equ 1000h       ; the load module, on a page of its own (linear 10000h)
psp_segment     equ load_segment - 10h
program_segment equ payload_segment + program_offset / 16
xms_base        equ 100000h     ; the one XMS block starts at 1 MB
xms_handle      equ 1
hold_us_high    equ 7           ; waits of 7A120h us (0.5 s) or more are announced
hold_us_low     equ 0A120h
debug_exit_port equ 0F4h

section host start=512 vstart=0

host_signature:
        db HOST_SIGNATURE
host_signature_length equ $ - host_signature

host_start:
        mov ax, cs
        mov ds, ax
        cld
        call serial_start

        ; The vectors: 21h and 2Fh answered here, 15h watched on its way to the BIOS.
        xor ax, ax
        mov es, ax
        cli
        mov ax, [es:15h * 4]
        mov [old_int15], ax
        mov ax, [es:15h * 4 + 2]
        mov [old_int15 + 2], ax
        mov ax, [es:10h * 4]
        mov [old_int10], ax
        mov ax, [es:10h * 4 + 2]
        mov [old_int10 + 2], ax
        mov ax, [es:2Fh * 4]
        mov [old_int2f], ax
        mov ax, [es:2Fh * 4 + 2]
        mov [old_int2f + 2], ax
        mov word [es:15h * 4], int15_handler
        mov [es:15h * 4 + 2], cs
        mov word [es:10h * 4], int10_handler
        mov [es:10h * 4 + 2], cs
        mov word [es:21h * 4], int21_handler
        mov [es:21h * 4 + 2], cs
        mov word [es:2Fh * 4], int2f_handler
        mov [es:2Fh * 4 + 2], cs
        sti

        ; The MZ header: the load module's size in paragraphs, and where it starts in the file.
        mov ax, program_segment
        mov es, ax
        cmp word [es:0], 'MZ'
        jne bad_program
        mov ax, [es:4]                          ; pages of 512 bytes, the last one partly used
        mov cl, 5
        shl ax, cl                              ; paragraphs
        mov bx, [es:2]
        test bx, bx
        jz .whole
        sub ax, 32
        add bx, 15
        mov cl, 4
        shr bx, cl
        add ax, bx
.whole: sub ax, [es:8]                          ; less the header
        jbe bad_program
        mov [module_paragraphs], ax
        ; The module and the memory it asks for must end below this host.
        add ax, [es:0Ah]
        jc bad_program
        add ax, load_segment
        jc bad_program
        cmp ax, payload_segment
        ja bad_program

        ; The load module goes down to load_segment, 32 KB at a time (the source lies above).
        mov dx, program_segment
        add dx, [es:8]
        mov bx, load_segment
        mov bp, [module_paragraphs]
.copy:  mov cx, bp
        cmp cx, 800h
        jbe .last
        mov cx, 800h
.last:  sub bp, cx
        push cx
        mov ds, dx
        mov es, bx
        xor si, si
        xor di, di
        shl cx, 1
        shl cx, 1
        shl cx, 1                               ; words
        rep movsw
        pop cx
        add dx, cx
        add bx, cx
        test bp, bp
        jnz .copy
        mov ax, cs
        mov ds, ax

        ; The program segment prefix: the exit, the top of memory, no environment, an empty tail.
        mov ax, psp_segment
        mov es, ax
        xor di, di
        xor ax, ax
        mov cx, 128
        rep stosw
        mov word [es:0], 20CDh
        push ds
        mov ds, ax
        mov ax, [413h]                          ; conventional memory in KB
        pop ds
        mov cl, 6
        shl ax, cl
        mov [es:2], ax
        mov byte [es:81h], 0Dh

        ; Registers as DOS leaves them: DS = ES = the prefix, SS:SP and CS:IP from the header.
        mov ax, program_segment
        mov es, ax
        mov ax, [es:16h]
        add ax, load_segment
        mov [program_entry + 2], ax
        mov ax, [es:14h]
        mov [program_entry], ax
        mov bx, [es:0Eh]
        add bx, load_segment
        mov cx, [es:10h]
        cli
        mov ss, bx
        mov sp, cx
        sti
        mov ax, psp_segment
        mov es, ax
        push word [program_entry + 2]
        push word [program_entry]
        mov ds, ax
        xor ax, ax
        xor bx, bx
        xor cx, cx
        xor dx, dx
        xor si, si
        xor di, di
        xor bp, bp
        retf

bad_program:
        mov ax, cs
        mov ds, ax
        mov si, msg_bad_program
        call print_text
        mov al, 1
        jmp finish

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

; int 2Fh: the XMS driver's two questions; the rest goes where the vector pointed before.
int2f_handler:
        cmp ax, 4300h
        je .present
        cmp ax, 4310h
        je .entry
        jmp far [cs:old_int2f]
.present:
        mov al, 80h
        iret
.entry: push cs
        pop es
        mov bx, xms_entry
        iret

; int 10h: the BIOS's, noting the tick count as each call but the bank switch returns.
int10_handler:
        cmp ax, 4F05h
        jne .note
        jmp far [cs:old_int10]
.note:  pushf
        call far [cs:old_int10]
        pushf
        push ds
        push ax
        xor ax, ax
        mov ds, ax
        cli
        mov ax, [46Ch]
        mov [cs:setup_tick], ax
        mov ax, [46Eh]
        mov [cs:setup_tick + 2], ax
        pop ax
        pop ds
        popf
        retf 2                                  ; with the flags the BIOS returned

; int 15h: long waits announced, then everything to the BIOS.
int15_handler:
        cmp ah, 86h
        jne .bios
        cmp cx, hold_us_high
        jb .bios
        ja .announce
        cmp dx, hold_us_low
        jb .bios
.announce:
        push ax
        push bx
        push dx
        push si
        push ds
        push cs
        pop ds
        mov si, msg_wait
        call serial_text
        ; CX:DX microseconds to milliseconds, in two 16-bit divisions.
        mov bx, dx
        mov ax, cx
        xor dx, dx
        mov si, 1000
        div si
        mov ax, bx
        div si
        call serial_decimal
        mov si, msg_wait_tick
        call serial_text
        mov ax, [setup_tick]
        mov dx, [setup_tick + 2]
        call serial_decimal32
        mov si, msg_wait_end
        call serial_text
        pop ds
        pop si
        pop dx
        pop bx
        pop ax
.bios:  jmp far [cs:old_int15]

; Standard output: output_begin brings text held back in a graphics mode to the screen once a text
; mode is back; output_char then puts AL on COM1 and the screen, or holds it. DS is the caller's.
output_begin:
        push ax
        call text_mode
        jc .end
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
        push ax
        call text_mode
        pop ax
        jnc teletype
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
        int 10h                                 ; BH = the active page
        pop ax
        mov ah, 0Eh
        mov bl, 07h
        int 10h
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
        int 10h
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

; COM1 at 115200 baud, 8 bits, no parity, when the BIOS lists it.
serial_start:
        push ds
        xor ax, ax
        mov ds, ax
        mov dx, [400h]
        pop ds
        mov [com1], dx
        test dx, dx
        jz .end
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

; Writes AL to COM1; gives up on a port that never empties.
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

; The end, status in AL, DS = CS: the text mode back, the status on screen and COM1 and to the exit
; port; then a key restarts the machine.
finish:
        sti
        mov [exit_status], al
        call text_mode
        jnc .text
        mov ax, 0003h
        int 10h
.text:  mov si, msg_end_1
        call print_text
        xor ah, ah
        mov al, [exit_status]
        call print_decimal
        mov si, msg_end_2
        call print_text
        call serial_drain
        mov al, [exit_status]
        out debug_exit_port, al
        ; Keys pressed during the run do not count.
.flush: mov ah, 01h
        int 16h
        jz .key
        xor ah, ah
        int 16h
        jmp .flush
.key:   xor ah, ah
        int 16h
        ; A warm restart: the keyboard controller's reset line, else the processor's reset vector.
        xor ax, ax
        mov ds, ax
        mov word [472h], 1234h
        mov al, 0FEh
        out 64h, al
        jmp 0FFFFh:0000h

cpu 386

; The XMS entry, a far call with the function in AH. Reached only after the loader found an 80386.
xms_entry:
        push ds
        push cs
        pop ds
        cmp ah, 08h
        je xms_query
        cmp ah, 09h
        je xms_allocate
        cmp ah, 0Bh
        je xms_move
        cmp ah, 0Ch
        je xms_lock
        cmp ah, 05h
        je xms_enable_a20
        cmp ah, 03h
        je xms_enable_a20
        cmp ah, 06h
        je xms_disable_a20
        cmp ah, 04h
        je xms_disable_a20
        cmp ah, 07h
        je xms_query_a20
        cmp ah, 0Ah
        je xms_free
        cmp ah, 0Dh
        je xms_unlock
        cmp ah, 00h
        je xms_version
        xor ax, ax
        mov bl, 80h                             ; not implemented
        pop ds
        retf

xms_version:
        mov ax, 0300h
        xor bx, bx
        xor dx, dx                              ; no high memory area
        pop ds
        retf

; 08h: AX = the largest free block, DX = all free memory, in KB.
xms_query:
        call probe_memory
        xor ax, ax
        cmp byte [block_allocated], 0
        jne .none
        mov ax, [extended_kb]
        test ax, ax
        jz .none
        mov dx, ax
        xor bl, bl
        pop ds
        retf
.none:  xor dx, dx
        mov bl, 0A0h                            ; all memory allocated
        pop ds
        retf

; 09h: DX KB as the one block; DX = its handle.
xms_allocate:
        call probe_memory
        cmp byte [block_allocated], 0
        jne .refuse
        cmp dx, [extended_kb]
        ja .refuse
        mov [block_kb], dx
        mov byte [block_allocated], 1
        mov dx, xms_handle
        mov ax, 1
        pop ds
        retf
.refuse:
        xor ax, ax
        mov bl, 0A0h
        pop ds
        retf

xms_free:
        cmp dx, xms_handle
        jne bad_handle
        cmp byte [block_allocated], 0
        je bad_handle
        mov byte [block_allocated], 0
        mov ax, 1
        xor bl, bl
        pop ds
        retf

; 0Ch: DX:BX = the block's linear address.
xms_lock:
        cmp dx, xms_handle
        jne bad_handle
        cmp byte [block_allocated], 0
        je bad_handle
        mov dx, xms_base >> 16
        xor bx, bx
        mov ax, 1
        pop ds
        retf

xms_unlock:
        cmp dx, xms_handle
        jne bad_handle
        mov ax, 1
        xor bl, bl
        pop ds
        retf

bad_handle:
        xor ax, ax
        mov bl, 0A2h
        pop ds
        retf

; 0Bh: the move described at the caller's DS:SI, through the BIOS block move, 64 KB a call.
xms_move:
        pop ds
        push ds
        push eax
        push ebx
        push ecx
        push edx
        push esi
        push edi
        push es
        mov ecx, [si]                           ; length
        test cl, 1
        jnz .odd
        mov dx, [si + 4]                        ; source handle
        mov eax, [si + 6]
        call xms_linear
        jc .bad_source
        mov ebx, eax
        mov dx, [si + 10]                       ; destination handle
        mov eax, [si + 12]
        call xms_linear
        jc .bad_target
        mov edx, eax
        mov ax, cs
        mov ds, ax
        mov es, ax
.chunk: jecxz .moved
        mov edi, ecx
        cmp edi, 10000h
        jbe .sized
        mov edi, 10000h
.sized: sub ecx, edi
        push ecx
        mov [move_gdt + 10h + 2], bx
        mov eax, ebx
        shr eax, 16
        mov [move_gdt + 10h + 4], al
        mov [move_gdt + 10h + 7], ah
        mov [move_gdt + 18h + 2], dx
        mov eax, edx
        shr eax, 16
        mov [move_gdt + 18h + 4], al
        mov [move_gdt + 18h + 7], ah
        add ebx, edi
        add edx, edi
        mov ecx, edi
        shr cx, 1                               ; words; 10000h bytes are 8000h words
        jnz .words
        mov cx, 8000h
.words: mov si, move_gdt
        mov ah, 87h
        int 15h
        pop ecx
        jc .failed
        jmp .chunk
.moved: pop es
        pop edi
        pop esi
        pop edx
        pop ecx
        pop ebx
        pop eax
        mov ax, 1
        xor bl, bl
        pop ds
        retf
.odd:   mov bl, 0A7h                            ; invalid length
        jmp .refuse
.bad_source:
        mov bl, 0A3h
        jmp .refuse
.bad_target:
        mov bl, 0A5h
        jmp .refuse
.failed:
        mov bl, 0A9h                            ; parity error: the nearest XMS has to a BIOS failure
.refuse:
        mov [cs:move_error], bl
        pop es
        pop edi
        pop esi
        pop edx
        pop ecx
        pop ebx
        pop eax
        mov bl, [cs:move_error]
        xor ax, ax
        pop ds
        retf

; The linear address of offset EAX under handle DX for a move of ECX bytes (handle 0: a real-mode
; segment and offset); carry set when the handle is wrong or the move leaves the block.
xms_linear:
        test dx, dx
        jnz .block
        push ebx
        movzx ebx, ax
        shr eax, 16
        shl eax, 4
        add eax, ebx
        pop ebx
        clc
        ret
.block: cmp dx, xms_handle
        jne .bad
        cmp byte [cs:block_allocated], 0
        je .bad
        push ebx
        movzx ebx, word [cs:block_kb]
        shl ebx, 10
        cmp eax, ebx
        ja .bad_pop
        sub ebx, eax
        cmp ecx, ebx
        ja .bad_pop
        pop ebx
        add eax, xms_base
        clc
        ret
.bad_pop:
        pop ebx
.bad:   stc
        ret

; 05h and 03h: A20 on, by the BIOS, port 92h or the keyboard controller, whichever works first.
xms_enable_a20:
        call a20_state
        jnz .on
        mov byte [a20_switched], 1
        mov ax, 2401h
        int 15h
        call a20_state
        jnz .on
        in al, 92h
        or al, 02h
        and al, 0FEh                            ; bit 0 would reset the processor
        out 92h, al
        call a20_state
        jnz .on
        call kbc_wait
        mov al, 0D1h
        out 64h, al
        call kbc_wait
        mov al, 0DFh
        out 60h, al
        call kbc_wait
        call a20_state
        jnz .on
        xor ax, ax
        mov bl, 82h                             ; A20 error
        pop ds
        retf
.on:    mov ax, 1
        xor bl, bl
        pop ds
        retf

; 06h and 04h: A20 back off, if it was off before the host switched it on.
xms_disable_a20:
        cmp byte [a20_switched], 0
        je .done
        mov byte [a20_switched], 0
        mov ax, 2400h
        int 15h
        in al, 92h
        and al, 0FCh
        out 92h, al
.done:  mov ax, 1
        xor bl, bl
        pop ds
        retf

xms_query_a20:
        xor ax, ax
        call a20_state
        jz .off
        inc ax
.off:   xor bl, bl
        pop ds
        retf

; ZF clear when A20 is on: a byte at 0000:0500h and its alias 1 MB higher, FFFF:0510h, differ.
a20_state:
        push ds
        push es
        push ax
        push bx
        xor ax, ax
        mov ds, ax
        dec ax
        mov es, ax
        mov bl, [500h]
        mov bh, [es:510h]
        mov byte [500h], 00h
        mov byte [es:510h], 0FFh
        mov al, [500h]
        mov [es:510h], bh
        mov [500h], bl
        cmp al, 0FFh
        pop bx
        pop ax
        pop es
        pop ds
        ret

kbc_wait:
        push cx
        mov cx, 0FFFFh
.wait:  in al, 64h
        test al, 02h
        loopnz .wait
        pop cx
        ret

; Finds, once, the memory from 1 MB up as the BIOS reports it: int 15h E820h, else E801h, else 88h.
; extended_kb holds it, at most FFFFh KB.
probe_memory:
        cmp byte [memory_probed], 0
        jne .known
        mov byte [memory_probed], 1
        pushad
        push es
        push ds
        pop es
        xor ebx, ebx
.e820:  mov eax, 0E820h
        mov edx, 534D4150h                      ; 'SMAP'
        mov ecx, 20
        mov di, memory_entry
        int 15h
        jc .e801
        cmp eax, 534D4150h
        jne .e801
        cmp dword [memory_entry + 16], 1        ; usable RAM
        jne .next
        cmp dword [memory_entry + 4], 0
        jne .next
        mov eax, [memory_entry]
        cmp eax, xms_base
        ja .next
        add eax, [memory_entry + 8]
        jc .top
        cmp dword [memory_entry + 12], 0
        je .end
.top:   mov eax, 0FFFFFFFFh
.end:   cmp eax, xms_base
        jbe .next
        sub eax, xms_base
        shr eax, 10
        jmp .found
.next:  test ebx, ebx
        jnz .e820
.e801:  xor cx, cx
        xor dx, dx
        mov ax, 0E801h
        int 15h
        jc .e88
        jcxz .ax_bx
        mov ax, cx
        mov bx, dx
.ax_bx: movzx eax, ax
        cmp eax, 15 * 1024                      ; the memory above 16 MB joins only what reaches it
        jb .found
        movzx ebx, bx
        shl ebx, 6
        add eax, ebx
        jmp .found
.e88:   mov ah, 88h
        int 15h
        jc .zero
        movzx eax, ax
        jmp .found
.zero:  xor eax, eax
.found: cmp eax, 0FFFFh
        jbe .keep
        mov eax, 0FFFFh
.keep:  mov [extended_kb], ax
        pop es
        popad
.known: ret

        times host_code_size - ($ - $$) db 0

section hostdata start=512+host_code_size vstart=host_code_size

msg_bad_program db 'The boot disk holds no program the host can start.', 13, 10, 0
msg_wait        db 'host: wait ', 0
msg_wait_tick   db ' ms, video set up at tick ', 0
msg_wait_end    db 13, 10, 0
msg_end_1       db 13, 10, 'tribute has ended with status ', 0
msg_end_2       db '.', 13, 10, 'The computer may be switched off now, or restarted with any key.', 13, 10, 0

align 4
old_int15       dd 0
old_int2f       dd 0
old_int10       dd 0
setup_tick      dd 0
program_entry   dd 0
module_paragraphs dw 0
com1            dw 0
held_length     dw 0
extended_kb     dw 0
block_kb        dw 0
exit_status     db 0
memory_probed   db 0
block_allocated db 0
a20_switched    db 0
move_error      db 0

align 4
memory_entry    times 24 db 0

; The BIOS block move's table: two empty descriptors, the source, the target, two for the BIOS.
align 8
move_gdt        dq 0, 0
                dw 0FFFFh, 0
                db 0, 93h, 0, 0
                dw 0FFFFh, 0
                db 0, 93h, 0, 0
                dq 0, 0

held_size       equ 2048
held_text       times held_size db 0

        times host_data_size - ($ - $$) db 0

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
;
; This file holds the start, the watched int 10h and 15h, int 2Fh and the end, and the data;
; host_dos.asm the int 21h services, host_output.asm the output (COM1, the screen, the held text) and
; host_xms.asm the XMS driver with A20 and the memory probe, each included where its code sits.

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

%include "host_dos.asm"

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

%include "host_output.asm"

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

%include "host_xms.asm"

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

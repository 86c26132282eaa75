; host.asm -- the boot host: what tribute.exe's loader asks of DOS and of an XMS driver, answered from
; the BIOS alone, so that the very program DOS runs starts from a boot sector.
;
; It puts tribute.exe's load module at 1000h:0000h behind a program segment prefix, as DOS would, and
; answers:
;   int 21h  09h and 40h (standard output and error: to COM1 and, in a text mode, the BIOS teletype;
;            text written in a graphics mode waits for the text mode), 25h and 35h (vectors),
;            3Dh, 3Eh, 3Fh (no files: "not found" and "bad handle"), 4Ch (the end, below)
;   int 2Fh  4300h and 4310h (the XMS driver's presence and entry); anything else to the BIOS
;   XMS      one block of the memory above 1 MB as the BIOS reports it, moved by int 15h AH = 87h
;            (A20 checked after each move and switched on again if the BIOS left it off), A20 by
;            int 15h AX = 2401h, port 92h where it exists or the keyboard controller, and back off at
;            the end only where the host switched it on, the way it did
;   int 15h  AH = 86h waits of half a second or more are announced on COM1 before the wait,
;            "host: wait N ms, video set up at tick T", so that a test knows the screen holds still;
;            the wait is the BIOS's, timed by the tick, until the BIOS refuses one or returns far too
;            early; from then on the host counts the tick (and says so on COM1). All else to the BIOS.
;            T is the BIOS tick count (0040:006Ch) as the program's last int 10h call other than the
;            bank switch returned (the host's own video calls pass the watch by): protected-mode code
;            runs with interrupts off, so a program that seeds from the tick count after setting up
;            its display reads T.
; COM1 is used when the BIOS lists it and a UART answers there, and left alone once it stops taking
; characters. At the end the status is printed, written to port F4h where QEMU's exit device can be
; there (QEMU ends with 2 x status + 1; a real PC never sees the write) and, where the machine goes on,
; a key restarts it: the keyboard
; controller's reset line, the chipset's reset control, a triple fault.
;
; Everything up to the loader's processor check runs on an 8086, so that its refusal is seen.
;
; This file holds the start, the watched int 10h, int 2Fh and the end, and the data; host_dos.asm the
; int 21h services, host_wait.asm int 15h and the wait, host_output.asm the output (COM1, the screen,
; the held text) and host_xms.asm the XMS driver with A20 and the memory probe, each included where
; its code sits.

load_segment    equ 1000h       ; the load module, on a page of its own (linear 10000h)
psp_segment     equ load_segment - 10h
program_segment equ payload_segment + program_offset / 16
xms_base        equ 100000h     ; the one XMS block starts at 1 MB
xms_handle      equ 1
hold_us_high    equ 7           ; waits of 7A120h us (0.5 s) or more are announced
hold_us_low     equ 0A120h

host_data_byte  equ payload_byte + host_code_size

; The BIOS's own int 10h, for the host's calls: they pass the int 10h watch by, so that the tick
; noted there is the one after the program's last video call, whatever the host printed since.
%macro bios_int10 0
        pushf
        call far [cs:old_int10]
%endmacro

section host start=payload_byte vstart=0

host_signature:
        db HOST_SIGNATURE
host_signature_length equ $ - host_signature
        dw payload_sectors                      ; for boot_checksum: how far the payload goes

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

%include "host_wait.asm"

%include "host_output.asm"

; The end, status in AL, DS = CS: the text mode back, the status on screen and COM1 and to the exit
; port; then a key restarts the machine.
finish:
        sti
        mov [exit_status], al
        call text_mode
        jnc .text
        mov ax, 0003h
        bios_int10
.text:  mov si, msg_end_1
        call print_text
        xor ah, ah
        mov al, [exit_status]
        call print_decimal
        mov si, msg_end_2
        call print_text
        call serial_drain
        call exit_device_possible
        jnz .flush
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
        ; A warm restart: the keyboard controller's reset line once it takes a command, then the
        ; chipset's reset control (port CF9h: a hard reset), then a triple fault (an empty interrupt
        ; table, then an interrupt); an 8086, which knows none of these, jumps to the reset vector.
        xor ax, ax
        mov ds, ax
        mov word [472h], 1234h
        cli
        call kbc_wait
        mov al, 0FEh
        out 64h, al
        call reset_delay
        mov dx, 0CF9h
        mov al, 02h
        out dx, al
        call reset_delay
        mov al, 06h
        out dx, al
        call reset_delay
        pushf                                   ; an 8086 keeps flag bits 12 to 15 set
        pop ax
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .vector
cpu 286
        lidt [cs:no_interrupts]
        int 3
cpu 8086
.vector:
        jmp 0FFFFh:0000h

; ZF set where QEMU's exit device can be at port F4h: a processor with CPUID (an 80386 whose EFLAGS
; bit 21 can be flipped) that reports a hypervisor (leaf 1, ECX bit 31, never set on a real processor)
; whose signature (leaf 40000000h) is QEMU's own or KVM's. On a real PC nothing is written to the port.
exit_device_possible:
        pushf                                   ; the flags as they were, for the end
        mov bl, 1                               ; 0 once the exit device can be there
        pushf
        pop ax
        and ax, 0FFFh                           ; an 8086 keeps flag bits 12 to 15 set
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .no
        mov ax, 0F000h                          ; a 286 keeps them clear in real mode
        push ax
        popf
        pushf
        pop ax
        test ax, 0F000h
        jz .no
cpu 586
        pushfd
        pop eax
        mov ecx, eax
        xor eax, 200000h
        push eax
        popfd
        pushfd
        pop eax
        push ecx
        popfd
        xor eax, ecx
        test eax, 200000h
        jz .no
        mov eax, 1
        cpuid
        test ecx, 80000000h
        jz .no
        mov eax, 40000000h
        cpuid
        cmp ebx, 'TCGT'
        jne .kvm
        cmp ecx, 'CGTC'
        jne .no
        cmp edx, 'GTCG'
        jmp .found
.kvm:   cmp ebx, 'KVMK'
        jne .no
        cmp ecx, 'VMKV'
        jne .no
        cmp edx, 'M'
.found: jne .no
        mov bl, 0
cpu 8086
.no:    popf
        test bl, bl
        ret

; ZF set once the keyboard controller's input buffer is empty (it takes a command), clear when it
; stays full for 65,535 reads (no controller reads FFh: full).
kbc_wait:
        push cx
        mov cx, 0FFFFh
.wait:  in al, 64h
        test al, 02h
        loopnz .wait
        pop cx
        ret

; About 65 ms on a real PC (port 80h takes a microsecond a write): time for a reset to take hold.
reset_delay:
        push cx
        mov cx, 0FFFFh
.wait:  out 80h, al
        loop .wait
        pop cx
        ret

cpu 386

%include "host_xms.asm"

        times host_code_size - ($ - $$) db 0

section hostdata start=host_data_byte vstart=host_code_size

msg_bad_program db 'The boot disk holds no program the host can start.', 13, 10, 0
msg_wait        db 'host: wait ', 0
msg_wait_tick   db ' ms, video set up at tick ', 0
msg_wait_end    db 13, 10, 0
msg_tick_waits  db 'host: the BIOS wait (int 15h AH = 86h) failed, so waits count the BIOS tick from now on', 13, 10, 0
msg_end_1       db 13, 10, 'tribute has ended with status ', 0
msg_end_2       db '.', 13, 10, 'The computer may be switched off now, or restarted with any key.', 13, 10, 0

align 4
old_int15       dd 0
old_int2f       dd 0
old_int10       dd 0
setup_tick      dd 0
no_interrupts   dw 0, 0, 0                      ; an interrupt table of no entries
program_entry   dd 0
module_paragraphs dw 0
com1            dw 0
held_length     dw 0
tick_rest_us    dw 0
extended_kb     dw 0
block_kb        dw 0
exit_status     db 0
memory_probed   db 0
output_held     db 0
tick_waits      db 0
block_allocated db 0
a20_switched    db 0
a20_port92      db 0
a20_before_move db 0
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

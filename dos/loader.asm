; loader.asm -- tribute.exe's real-mode start and its small protected-mode side: XMS block, A20,
; flat segments over the block, CPU exception reports, the real-mode interrupt call, Ctrl+Break and
; Ctrl+C, and the exit.
;
; Assembled with -DIMAGE='"path"' naming the flat protected-mode image, which is carried in the
; load module behind the loader. The image begins with an 8-byte jump and two dwords: at 8 the
; end of its memory (code, data, zeroed data and stack), at 12 the top of its stack.

bits 16
cpu 386

code32          equ 08h         ; flat 4 GB segments based at the XMS block: the image's code ...
data32          equ 10h         ; ... and data and stack
code16          equ 18h         ; the loader's own segment, for the loader's protected-mode code
data16          equ 20h         ; ... and its data, with real-mode limits for the way back
first_free      equ 28h         ; descriptors the image may allocate start here
free_count      equ 16

min_heap        equ 100000h     ; the image needs at least this much heap beyond its memory end
rm_stack_size   equ 4096
io_buffer_size  equ 4096

; Exit statuses of the loader's own refusals.
status_cpu      equ 2
status_v86      equ 3
status_no_xms   equ 4
status_memory   equ 5
status_a20      equ 6
status_exception equ 7
status_xms_failed equ 8         ; the XMS driver refused to lock the block or to copy into it
status_break    equ 130         ; stopped by Ctrl+Break or Ctrl+C (as a shell reports SIGINT)

; The BIOS keyboard buffer in the BIOS data area (segment 40h): head and tail offsets, and the
; buffer's own start and end (AT BIOSes; the original PC's fixed 1Eh to 3Eh otherwise).
bda_segment     equ 40h
kbd_head        equ 1Ah
kbd_tail        equ 1Ch
kbd_start       equ 80h
kbd_end         equ 82h

section header progbits start=0 vstart=0
        db 'MZ'
        dw file_size % 512                      ; bytes in the last page
        dw (file_size + 511) / 512              ; pages
        dw 0                                    ; relocations
        dw 2                                    ; header paragraphs
        dw 1                                    ; least and most memory beyond the load module:
        dw 1                                    ; everything the loader uses is inside it
        dw 0                                    ; SS, relative to the load module
        dw rm_stack_top                         ; SP
        dw 0                                    ; checksum
        dw start                                ; IP
        dw 0                                    ; CS
        dw 1Ch                                  ; relocation table
        dw 0                                    ; overlay
        times 32 - ($ - $$) db 0

section loader progbits follows=header vstart=0 align=16
loader_base:

start:
        mov ax, cs
        mov ds, ax
        mov [psp_segment], es
        mov [real_cs], ax
        cld
        call hook_break

        ; An 8086 keeps flag bits 12 to 15 set, a 286 in real mode keeps bits 12 to 14 clear.
        pushf
        pop cx
        mov ax, cx
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je no_386
        mov ax, cx
        or ax, 7000h
        push ax
        popf
        pushf
        pop ax
        push cx
        popf
        test ax, 7000h
        jz no_386

        smsw ax
        call refuse_if_v86

        ; Without a coprocessor the status word is never stored.
        fninit
        mov word [scratch], 5A5Ah
        fnstsw [scratch]
        cmp byte [scratch], 0
        jne no_fpu

        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        jne no_xms
        mov ax, 4310h
        int 2Fh
        mov [xms_entry], bx
        mov [xms_entry + 2], es

        ; The image's memory, the least heap, in KB.
        mov eax, [image_start + 8]
        mov [image_memory_end], eax
        mov eax, [image_start + 12]
        mov [image_stack_top], eax
        mov eax, [image_memory_end]
        add eax, min_heap + 1023
        shr eax, 10
        mov [needed_kb], eax

        mov ah, 08h
        call far [xms_entry]
        movzx eax, ax
        mov [free_kb], eax
        cmp eax, [needed_kb]
        jb no_memory
        mov dx, ax
        mov ah, 09h
        call far [xms_entry]
        test ax, ax
        jz no_memory
        mov [xms_handle], dx
        mov byte [xms_allocated], 1
        mov eax, [free_kb]
        shl eax, 10
        mov [block_size], eax
        mov ah, 0Ch
        mov dx, [xms_handle]
        call far [xms_entry]
        test ax, ax
        jz xms_lock_failed
        mov byte [xms_locked], 1
        mov [image_base], bx
        mov [image_base + 2], dx

        mov ah, 05h
        call far [xms_entry]
        test ax, ax
        jz no_a20
        mov byte [a20_enabled], 1

        ; The image goes up in one XMS move from its place in the load module.
        mov dword [move_length], image_file_size
        mov word [move_source_handle], 0
        mov word [move_source], 0
        mov ax, cs
        add ax, (image_start - loader_base) >> 4
        mov [move_source + 2], ax
        mov ax, [xms_handle]
        mov [move_target_handle], ax
        mov dword [move_target], 0
        mov si, xms_move
        mov ah, 0Bh
        call far [xms_entry]
        test ax, ax
        jz xms_move_failed

        mov ah, 0Fh
        int 10h
        mov [bios_mode], al

        ; The image's flat segments start at the block, the loader's at the loader.
        mov eax, [image_base]
        mov di, gdt + code32
        call set_base
        mov di, gdt + data32
        call set_base
        movzx eax, word [real_cs]
        shl eax, 4
        mov [loader_linear], eax
        mov di, gdt + code16
        call set_base
        mov di, gdt + data16
        call set_base
        mov eax, [loader_linear]
        add eax, gdt
        mov [gdtr + 2], eax
        mov eax, [loader_linear]
        add eax, idt
        mov [pm_idtr + 2], eax

        ; 32 interrupt gates for the processor's exceptions, each to its stub.
        mov di, idt
        mov ax, exception_stubs
        mov cx, 32
.gate:  mov [di], ax
        mov word [di + 2], code16
        mov word [di + 4], 8E00h
        mov word [di + 6], 0
        add di, 8
        add ax, stub_size
        loop .gate

        ; What the image learns about its loader.
        mov eax, [image_base]
        mov [info_base], eax
        mov eax, [block_size]
        mov [info_block_size], eax
        mov eax, [loader_linear]
        add eax, transfer_area
        mov [info_transfer], eax
        mov eax, [loader_linear]
        add eax, io_buffer
        mov [info_io_buffer], eax
        movzx eax, word [psp_segment]
        shl eax, 4
        mov [info_psp], eax
        mov es, [psp_segment]
        movzx eax, word [es:2Ch]
        shl eax, 4
        mov [info_environment], eax
        mov eax, [loader_linear]
        add eax, call_block
        mov [info_call_block], eax
        mov eax, [loader_linear]
        add eax, gdt
        mov [info_gdt], eax
        mov eax, [loader_linear]
        add eax, loader_info
        mov [info_linear], eax

        cli
        lgdt [gdtr]
        lidt [pm_idtr]
        mov eax, cr0
        and al, 0F3h                            ; EM and TS clear: the coprocessor runs the x87 code
        or al, 03h                              ; PE, and MP so that WAIT honours TS
        mov cr0, eax
        jmp code16:.pm
.pm:    mov ax, data16
        mov ds, ax
        mov ebx, [info_linear]
        mov esi, [image_base]
        mov ebp, [image_stack_top]
        mov ax, data32
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov esp, ebp
        mov eax, esi
        jmp dword code32:0

; Writes the base in EAX into the descriptor at DS:DI.
set_base:
        mov [di + 2], ax
        push eax
        shr eax, 16
        mov [di + 4], al
        mov [di + 7], ah
        pop eax
        ret

; The refusals before protected mode: a message, then the status.
no_386:
        mov dx, msg_no_386
        mov al, status_cpu
        jmp refuse
no_fpu:
        mov dx, msg_no_fpu
        mov al, status_cpu
        jmp refuse
no_xms:
        mov dx, msg_no_xms
        mov al, status_no_xms
        jmp refuse
no_a20:
        mov dx, msg_a20
        mov al, status_a20
        jmp refuse
no_memory:
        mov [exit_status], byte status_memory
        mov dx, msg_memory_1
        call print
        mov eax, [needed_kb]
        call print_decimal
        mov dx, msg_memory_2
        call print
        mov eax, [free_kb]
        call print_decimal
        mov dx, msg_memory_3
        call print
        jmp leave_dos
refuse:
        mov [exit_status], al
        call print
        jmp leave_dos
; The XMS driver refused a call after the block was allocated: a message with its error code (BL).
xms_lock_failed:
        mov dx, msg_xms_lock
        jmp xms_failed
xms_move_failed:
        mov dx, msg_xms_move
xms_failed:
        mov [exit_status], byte status_xms_failed
        push bx
        call print
        pop ax
        mov cx, 2
        call print_hex
        mov dx, msg_xms_error
        call print
        jmp leave_dos

%include "v86_check.inc"

; Prints the '$'-terminated text at DS:DX on standard output.
print:
        mov ah, 09h
        int 21h
        ret

; Prints EAX in decimal.
print_decimal:
        mov di, number_end
        mov ebx, 10
.digit: xor edx, edx
        div ebx
        add dl, '0'
        dec di
        mov [di], dl
        test eax, eax
        jnz .digit
        mov dx, di
        jmp print

; Prints EAX as CX hexadecimal digits.
print_hex:
        mov di, number_end
.digit: mov bl, al
        and bl, 0Fh
        add bl, '0'
        cmp bl, '9'
        jbe .put
        add bl, 'A' - '9' - 1
.put:   dec di
        mov [di], bl
        shr eax, 4
        loop .digit
        mov dx, di
        jmp print

; Ctrl+Break and Ctrl+C. DOS would end the program through int 23h when it notices a break during
; one of its calls, and the XMS block and A20 would never be given back; the BIOS calls int 1Bh on
; Ctrl+Break. Both vectors point here for the whole run and only note the break; the loader's
; real-mode call looks at the note (and for a Ctrl+C waiting in the keyboard buffer, which DOS
; never sees while the demo makes no DOS call) after every call, and stops the program there.
break_handler:
        mov byte [cs:break_pending], 1
        iret

; DOS's critical-error handler would let the user abort the program from inside a DOS call, and the
; XMS block and A20 would stay taken just the same. This one always answers "fail" (AL = 3): the call
; then fails, and the program goes on to its own exit.
critical_handler:
        mov al, 3
        iret

; Points int 23h and int 1Bh at break_handler and int 24h at critical_handler, keeping the old
; vectors for leave_dos.
hook_break:
        mov ax, 3523h
        int 21h
        mov [old_int23], bx
        mov [old_int23 + 2], es
        mov ax, 351Bh
        int 21h
        mov [old_int1b], bx
        mov [old_int1b + 2], es
        mov ax, 3524h
        int 21h
        mov [old_int24], bx
        mov [old_int24 + 2], es
        mov dx, critical_handler
        mov ax, 2524h
        int 21h
        mov dx, break_handler
        mov ax, 2523h
        int 21h
        mov ax, 251Bh
        int 21h
        mov byte [break_hooked], 1
        ret

; Gives int 23h, int 1Bh and int 24h their old vectors back.
unhook_break:
        cmp byte [break_hooked], 0
        je .done
        push ds
        lds dx, [old_int24]
        mov ax, 2524h
        int 21h
        pop ds
        push ds
        lds dx, [old_int1b]
        mov ax, 251Bh
        int 21h
        pop ds
        push ds
        lds dx, [old_int23]
        mov ax, 2523h
        int 21h
        pop ds
        mov byte [break_hooked], 0
.done:  ret

; In real mode after a call for the image, DS = the loader: returns when no break is pending, and
; otherwise stops the program. A Ctrl+C (ASCII 03h) anywhere in the BIOS keyboard buffer counts.
check_break:
        cmp byte [break_pending], 0
        jne stop_on_break
        push ds
        push ax
        push bx
        push cx
        push si
        mov ax, bda_segment
        mov ds, ax
        mov ax, [kbd_start]
        mov bx, [kbd_end]
        cmp ax, bx
        jb .bounds
        mov ax, 1Eh
        mov bx, 3Eh
.bounds:
        mov si, [kbd_head]
        mov cx, 256                             ; a bound, should the pointers be out of the buffer
.scan:  cmp si, [kbd_tail]
        je .none
        cmp byte [si], 03h
        je .ctrl_c
        add si, 2
        cmp si, bx
        jb .next
        mov si, ax
.next:  loop .scan
.none:  pop si
        pop cx
        pop bx
        pop ax
        pop ds
        ret
.ctrl_c:
        push cs
        pop ds
        jmp stop_on_break

; Stops the program on a break: the keyboard buffer emptied (the Ctrl+C, or the 0000h the BIOS
; leaves for Ctrl+Break, would reach the DOS prompt), the display given back, a message, the status.
stop_on_break:
        sti
.key:   mov ah, 01h
        int 16h
        jz .empty
        mov ah, 00h
        int 16h
        jmp .key
.empty: call restore_video
        mov dx, msg_break
        call print
        mov byte [exit_status], status_break
        jmp leave_dos

; Sets the BIOS video mode found at start again, unless it is still the current one.
restore_video:
        mov ah, 0Fh
        int 10h
        cmp al, [bios_mode]
        je .same
        mov al, [bios_mode]
        mov ah, 00h
        int 10h
.same:  ret

; Gives the XMS block and A20 back and the break vectors, then ends the process with exit_status.
; Every way out of the program comes here.
leave_dos:
        call unhook_break
        cmp byte [xms_locked], 0
        je .unlocked
        mov ah, 0Dh
        mov dx, [xms_handle]
        call far [xms_entry]
.unlocked:
        cmp byte [xms_allocated], 0
        je .freed
        mov ah, 0Ah
        mov dx, [xms_handle]
        call far [xms_entry]
.freed:
        cmp byte [a20_enabled], 0
        je .a20
        mov ah, 06h
        call far [xms_entry]
.a20:
        mov al, [exit_status]
        mov ah, 4Ch
        int 21h

; The loader's protected-mode side, entered by a 32-bit far call from the image.

; Runs the real-mode interrupt whose number and registers the image put into call_block
; (the DPMI 0300h register layout; the loader's own stack always serves). Returns EAX = 0.
loader_real_int:
        push ebp
        push ebx
        push esi
        push edi
        call to_real_mode
        lidt [real_idtr]
        movzx bx, byte [call_vector]
        shl bx, 2
        xor ax, ax
        mov es, ax
        mov eax, [es:bx]
        mov [call_target], eax
        ; The handler returns with these flags, interrupts enabled; it starts as INT starts it.
        mov ax, [call_regs + 32]
        and ax, 0CD5h
        or ax, 0200h
        push ax
        and ax, 0FCFFh
        push ax
        mov fs, [call_regs + 38]
        mov gs, [call_regs + 40]
        mov es, [call_regs + 34]
        mov edi, [call_regs + 0]
        mov esi, [call_regs + 4]
        mov ebp, [call_regs + 8]
        mov ebx, [call_regs + 16]
        mov edx, [call_regs + 20]
        mov ecx, [call_regs + 24]
        mov eax, [call_regs + 28]
        mov ds, [call_regs + 36]
        popf
        call far [cs:call_target]
        pushf
        push ds
        push cs
        pop ds
        pop word [call_regs + 36]
        pop word [call_regs + 32]
        mov [call_regs + 0], edi
        mov [call_regs + 4], esi
        mov [call_regs + 8], ebp
        mov [call_regs + 16], ebx
        mov [call_regs + 20], edx
        mov [call_regs + 24], ecx
        mov [call_regs + 28], eax
        mov [call_regs + 34], es
        mov [call_regs + 38], fs
        mov [call_regs + 40], gs
        cli
        call check_break
        lidt [pm_idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp code16:.back
.back:  mov ax, data16
        mov ds, ax
        mov ax, data32
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov esp, [saved_esp]
        pop edi
        pop esi
        pop ebx
        pop ebp
        mov ds, ax
        cld
        xor eax, eax
        o32 retf

; Ends the program with the status in AL; never returns.
loader_exit:
        mov bx, data16
        mov ds, bx
        mov [exit_status], al
        call to_real_mode
        lidt [real_idtr]
        sti
        jmp leave_dos

; From the loader's protected-mode code to real mode on the loader's stack, DS = CS = the loader.
; The caller's ESP is kept in saved_esp; the return address is carried over.
to_real_mode:
        mov ax, data16
        mov ds, ax
        pop word [return_ip]
        mov [saved_esp], esp
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov esp, rm_stack_top
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        push word [real_cs]
        push word .real
        retf
.real:  mov ax, cs
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        jmp [return_ip]

; Exception stubs, one per vector, stub_size bytes each; those without an error code push 0 for one.
%macro exception_stub 1
%%stub:
%if %1 = 8 || (%1 >= 10 && %1 <= 14) || %1 = 17
        push dword %1
%else
        push dword 0
        push dword %1
%endif
        jmp exception_common
        times stub_size - ($ - %%stub) nop
%endmacro
stub_size equ 10
exception_stubs:
%assign vector 0
%rep 32
        exception_stub vector
%assign vector vector + 1
%endrep

; Reports the exception after giving the display back to the mode it had at start, then exits.
exception_common:
        mov ax, data16
        mov ds, ax
        pop dword [exception_vector]
        pop dword [exception_error]
        pop dword [exception_eip]
        mov byte [exit_status], status_exception
        call to_real_mode
        lidt [real_idtr]
        sti
        call restore_video
        mov dx, msg_exception_1
        call print
        mov eax, [exception_vector]
        mov cx, 2
        call print_hex
        mov dx, msg_exception_2
        call print
        mov eax, [exception_eip]
        mov cx, 8
        call print_hex
        mov dx, msg_exception_3
        call print
        mov eax, [exception_error]
        mov cx, 4
        call print_hex
        mov dx, msg_crlf
        call print
        jmp leave_dos

msg_no_386      db 'This program needs an 80386 or later processor.', 13, 10, '$'
msg_no_fpu      db 'This program needs a math coprocessor (80387 or later).', 13, 10, '$'
msg_no_xms      db 'No XMS driver found: load HIMEM.SYS.', 13, 10, '$'
msg_a20         db 'The XMS driver cannot enable the A20 line.', 13, 10, '$'
msg_memory_1    db 'Not enough extended memory: $'
msg_memory_2    db ' KB needed, $'
msg_memory_3    db ' KB available.', 13, 10, '$'
msg_xms_lock    db 'The XMS driver cannot lock the extended memory block (error $'
msg_xms_move    db 'The XMS driver cannot copy the program into extended memory (error $'
msg_xms_error   db 'h).', 13, 10, '$'
msg_break       db 'Stopped by Ctrl+Break or Ctrl+C.', 13, 10, '$'
msg_exception_1 db 'CPU exception $'
msg_exception_2 db 'h at $'
msg_exception_3 db 'h, error code $'
msg_crlf        db 'h', 13, 10, '$'

number_buffer   times 12 db 0
number_end      db '$'

align 4
xms_entry       dd 0
old_int23       dd 0
old_int1b       dd 0
old_int24       dd 0
call_target     dd 0
image_base      dd 0
image_memory_end dd 0
image_stack_top dd 0
block_size      dd 0
needed_kb       dd 0
free_kb         dd 0
loader_linear   dd 0
saved_esp       dd 0
exception_vector dd 0
exception_error dd 0
exception_eip   dd 0
psp_segment     dw 0
real_cs         dw 0
return_ip       dw 0
xms_handle      dw 0
scratch         dw 0
xms_allocated   db 0
xms_locked      db 0
a20_enabled     db 0
exit_status     db 0
break_hooked    db 0
break_pending   db 0
bios_mode       db 3

align 4
xms_move:
move_length     dd 0
move_source_handle dw 0
move_source     dd 0
move_target_handle dw 0
move_target     dd 0

align 4
gdtr            dw gdt_end - gdt - 1
                dd 0
pm_idtr         dw 32 * 8 - 1
                dd 0
real_idtr       dw 3FFh
                dd 0

; The image reads this block at the linear address in EBX when it starts.
align 4
loader_info:
info_real_int   dd loader_real_int              ; far pointer to the real-mode interrupt call
                dw code16
info_exit       dd loader_exit                  ; far pointer to the exit, status in AL
                dw code16
info_base       dd 0                            ; linear address of the image's offset 0
info_block_size dd 0                            ; bytes of the XMS block
info_transfer   dd 0                            ; linear address of the transfer area
                dd 512
info_io_buffer  dd 0                            ; linear address of the DOS file buffer
                dd io_buffer_size
info_psp        dd 0
info_environment dd 0
info_call_block dd 0                            ; vector byte, then the 50-byte register block
info_gdt        dd 0
                dw first_free, free_count
info_linear     dd 0

align 8
gdt:
                dq 0
                dw 0FFFFh, 0
                db 0, 9Ah, 0CFh, 0                ; code32: 4 GB, 32-bit
                dw 0FFFFh, 0
                db 0, 92h, 0CFh, 0                ; data32: 4 GB, 32-bit stack
                dw 0FFFFh, 0
                db 0, 9Ah, 0, 0                   ; code16: 64 KB
                dw 0FFFFh, 0
                db 0, 92h, 0, 0                   ; data16: 64 KB
                times free_count dq 0
gdt_end:

align 8
idt             times 32 dq 0

align 4
call_vector     db 0
                db 0, 0, 0
call_block      equ call_vector
call_regs       times 50 db 0

align 16
transfer_area   times 512 db 0
io_buffer       times io_buffer_size db 0
rm_stack        times rm_stack_size db 0
rm_stack_top:

align 16
image_start:
        incbin IMAGE
        times (16 - ($ - image_start) % 16) % 16 db 0
image_end:
image_file_size equ image_end - image_start
loader_end:
file_size equ 32 + (loader_end - loader_base)

; host_xms.asm -- the boot host's XMS driver: one block of the memory above 1 MB, the block move
; into it, A20, and the probe of how much memory the BIOS reports.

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
        call a20_state
        setnz [a20_before_move]
        mov ah, 87h
        int 15h
        pop ecx
        jc .failed
        ; Some BIOSes leave A20 off after the move: on again, as it was, or the program at 1 MB
        ; would alias onto the first megabyte.
        cmp byte [a20_before_move], 0
        je .chunk
        call a20_state
        jnz .chunk
        mov al, [a20_switched]
        call a20_enable
        mov [a20_switched], al
        jnc .chunk
        mov bl, 82h                             ; A20 error
        jmp .refuse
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

; 05h and 03h: A20 on.
xms_enable_a20:
        call a20_enable
        jc .error
        mov ax, 1
        xor bl, bl
        pop ds
        retf
.error: xor ax, ax
        mov bl, 82h                             ; A20 error
        pop ds
        retf

; 06h and 04h: A20 back off, if it was off before the host switched it on, by the way that switched it.
xms_disable_a20:
        mov al, 0
        xchg al, [a20_switched]
        cmp al, a20_by_bios
        jne .port
        mov ax, 2400h
        int 15h
        jmp .done
.port:  cmp al, a20_by_port92
        jne .kbc
        in al, 92h
        and al, 0FCh                            ; bit 0 would reset the processor
        or al, [a20_port92]                     ; bit 1 as it was
        out 92h, al
        jmp .done
.kbc:   cmp al, a20_by_kbc
        jne .done
        mov al, 0DDh
        call kbc_output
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

a20_by_bios     equ 1
a20_by_port92   equ 2
a20_by_kbc      equ 3

; A20 on, by the BIOS, port 92h (where it exists) or the keyboard controller, whichever works first;
; a20_switched says which, when A20 was off. Carry set when none does. DS = CS.
a20_enable:
        push ax
        push bx
        call a20_state
        jnz .on
        mov ax, 2401h
        int 15h
        jc .port
        mov bl, a20_by_bios
        call a20_settle
        jnz .switched
        ; Port 92h where the BIOS says it has one, or, when it cannot say, where the port answers.
.port:  mov ax, 2403h
        int 15h
        jc .probe
        test ah, ah
        jnz .probe
        test bl, 02h
        jz .kbc
        jmp .use_port
.probe: in al, 92h
        cmp al, 0FFh
        je .kbc
.use_port:
        in al, 92h
        mov ah, al
        and ah, 02h
        mov [a20_port92], ah
        or al, 02h
        and al, 0FEh
        out 92h, al
        mov bl, a20_by_port92
        call a20_settle
        jnz .switched
        in al, 92h                              ; no use: as it was
        and al, 0FCh
        or al, [a20_port92]
        out 92h, al
.kbc:   mov al, 0DFh
        call kbc_output
        jc .failed
        mov bl, a20_by_kbc
        call a20_settle
        jnz .switched
.failed:
        pop bx
        pop ax
        stc
        ret
.switched:
        mov [a20_switched], bl
.on:    pop bx
        pop ax
        clc
        ret

; ZF clear when A20 shows on within a bounded number of tries (a keyboard controller takes a while).
a20_settle:
        push cx
        mov cx, 4000h
.try:   call a20_state
        jnz .end
        out 80h, al
        loop .try
.end:   pop cx
        ret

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

; AL to the keyboard controller's output port (D1h): DFh turns A20 on, DDh off. Carry set when the
; controller never takes the command.
kbc_output:
        push ax
        call kbc_wait
        jnz .busy
        mov al, 0D1h
        out 64h, al
        call kbc_wait
        jnz .busy
        pop ax
        out 60h, al
        push ax
        call kbc_wait
        pop ax
        clc
        ret
.busy:  pop ax
        stc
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

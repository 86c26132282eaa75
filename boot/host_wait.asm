; host_wait.asm -- the boot host's int 15h: the long waits announced on COM1, and AH = 86h waits that
; keep their length on firmware whose own wait refuses or returns far too early.

tick_us         equ 54925       ; the BIOS tick, 65536 / 1193182 s, in microseconds

; int 15h: AH = 86h through wait below; everything else to the BIOS.
int15_handler:
        cmp ah, 86h
        je .wait
        jmp far [cs:old_int15]
.wait:  sti
        push ds
        push cs
        pop ds
        cmp cx, hold_us_high
        jb .timed
        ja .announce
        cmp dx, hold_us_low
        jb .timed
.announce:
        call announce_wait
.timed: call wait_us
        pop ds
        xor ah, ah
        push bp
        mov bp, sp
        and word [bp + 6], 0FFFEh               ; carry clear, in the flags IRET restores
        pop bp
        iret

; "host: wait N ms, video set up at tick T" on COM1 for the wait of CX:DX microseconds. DS = CS.
announce_wait:
        push ax
        push bx
        push cx
        push dx
        push si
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
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; Waits CX:DX microseconds, interrupts on, DS = CS: by the BIOS while its wait works, timed by the
; tick; else, from then on, by counting the tick. A wait of 4 x 65536 us (nearly five ticks) or more
; that ends with fewer ticks gone by than half its CX (about two fifths of the wait) counts as a
; failed one, its rest counted.
wait_us:
        push ax
        push bx
        push cx
        push dx
        cmp byte [tick_waits], 0
        jne .count
        call tick_now
        mov bx, ax
        mov ah, 86h
        pushf
        cli
        call far [old_int15]
        sti                                     ; a handler that returns by RETF 2 leaves it off
        jc .failed
        cmp cx, 4
        jb .end
        call tick_now
        sub ax, bx                              ; ticks gone by
        mov bx, cx
        shr bx, 1
        cmp ax, bx
        jae .end
        call tick_fallback
        push ax
        call ticks_for_us
        pop ax
        sub bx, ax
        jbe .end
        call tick_wait
        jmp .end
.failed:
        call tick_fallback
.count: call ticks_for_us
        call tick_wait
.end:   pop dx
        pop cx
        pop bx
        pop ax
        ret

; From now on every wait counts the tick; said once on COM1.
tick_fallback:
        push si
        mov byte [tick_waits], 1
        mov si, msg_tick_waits
        call serial_text
        pop si
        ret

; BX = the ticks in CX:DX microseconds plus what earlier waits left over (kept in tick_rest_us), at
; most FFFFh, so that a run of short waits keeps its length on average.
ticks_for_us:
        push ax
        push cx
        push dx
        add dx, [tick_rest_us]
        adc cx, 0
        jc .most
        mov bx, tick_us
        cmp cx, bx
        jae .most                               ; a quotient beyond 16 bits
        mov ax, dx
        mov dx, cx
        div bx
        mov [tick_rest_us], dx
        mov bx, ax
        jmp .end
.most:  mov bx, 0FFFFh
.end:   pop dx
        pop cx
        pop ax
        ret

; Waits until BX ticks have gone by; interrupts on.
tick_wait:
        push ax
        push dx
        call tick_now
        mov dx, ax
.wait:  call tick_now
        sub ax, dx
        cmp ax, bx
        jae .end
        hlt                                     ; until the next interrupt, the tick's or another
        jmp .wait
.end:   pop dx
        pop ax
        ret

; AX = the low word of the BIOS tick count (0040:006Ch).
tick_now:
        push ds
        xor ax, ax
        mov ds, ax
        mov ax, [46Ch]
        pop ds
        ret

; boot.asm -- tribute's bootable disk: the boot sector, the BIOS-only host behind it and tribute.exe
; itself, byte for byte, padded to the disk's size.
;
; Assembled with -DPROGRAM='"path/tribute.exe"' and -DDISK_SECTORS=n (2880 for a 1.44 MB floppy).
; The BIOS loads sector 0 at 0000:7C00h; it reads the host and the program, sectors 1 onwards, to
; payload_segment, one sector a call (no read then crosses a 64 KB boundary, which floppy DMA cannot
; do), and jumps to the host.

bits 16
cpu 8086

payload_segment equ 4000h       ; linear 40000h: the host, then tribute.exe as it is on disk
host_code_size  equ 1000h       ; the host's code: one 4 KB page ...
host_data_size  equ 1000h       ; ... and its data on the next, so that data writes leave code alone
program_offset  equ host_code_size + host_data_size
%define HOST_SIGNATURE 'tribute boot host', 0

section boot start=0 vstart=7C00h

        jmp short boot_start
        nop
        ; Room for the parameter block some BIOSes write into a floppy-like boot sector.
        times 62 - ($ - $$) db 0

boot_start:
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 7C00h
        sti
        cld
        jmp 0:.normal                           ; some BIOSes enter at 07C0h:0000h
.normal:
        mov [boot_drive], dl

        ; Sector numbers through the extended read when the BIOS offers it ...
        mov ah, 41h
        mov bx, 55AAh
        int 13h
        jc .geometry
        cmp bx, 0AA55h
        jne .geometry
        test cl, 1
        jz .geometry
        mov byte [use_lba], 1
        jmp .read
        ; ... else cylinder, head and sector by the geometry the BIOS reports.
.geometry:
        mov ah, 08h
        mov dl, [boot_drive]
        xor di, di
        mov es, di
        int 13h
        jc .read
        and cl, 3Fh
        jz .read
        mov [sectors_per_track], cl
        inc dh
        mov [heads], dh

.read:
        mov word [dap_segment], payload_segment
        mov word [dap_lba], 1
.sector:
        mov byte [tries], 4
.try:
        call read_sector
        jnc .done
        xor ah, ah                              ; reset the drive and try again
        mov dl, [boot_drive]
        int 13h
        dec byte [tries]
        jnz .try
        mov si, msg_disk_error
        jmp fail
.done:
        add word [dap_segment], 512 / 16
        inc word [dap_lba]
        cmp word [dap_lba], payload_sectors + 1
        jb .sector

        mov ax, payload_segment
        mov es, ax
        mov si, boot_signature
        xor di, di
        mov cx, boot_signature_length
        repe cmpsb
        mov si, msg_bad_disk
        jne fail
        mov dl, [boot_drive]
        jmp payload_segment:host_start

; Reads the sector dap_lba to dap_segment:0000h; carry set on a failure.
read_sector:
        mov dl, [boot_drive]
        cmp byte [use_lba], 0
        je .chs
        mov si, dap
        mov ah, 42h
        int 13h
        ret
.chs:   mov ax, [dap_lba]
        xor dx, dx
        mov bl, [sectors_per_track]
        xor bh, bh
        div bx
        inc dl
        mov cl, dl                              ; sector, from 1
        xor dx, dx
        mov bl, [heads]
        div bx                                  ; AX = cylinder, DL = head
        mov ch, al
        ror ah, 1
        ror ah, 1
        or cl, ah                               ; cylinder bits 8 and 9 in CL's top bits
        mov dh, dl
        mov dl, [boot_drive]
        mov es, [dap_segment]
        xor bx, bx
        mov ax, 0201h
        int 13h
        ret

; Prints the zero-terminated text at DS:SI and stops.
fail:
        lodsb
        test al, al
        jz .halt
        mov ah, 0Eh
        mov bx, 0007h
        int 10h
        jmp fail
.halt:  hlt
        jmp .halt

boot_signature  db HOST_SIGNATURE
boot_signature_length equ $ - boot_signature
msg_disk_error  db 'Disk read error.', 0
msg_bad_disk    db 'This disk holds no tribute host.', 0

boot_drive      db 0
use_lba         db 0
tries           db 0
sectors_per_track db 18
heads           db 2

dap             db 10h, 0                       ; the extended read's packet: one sector
                dw 1
                dw 0
dap_segment     dw 0
dap_lba         dw 0, 0, 0, 0

        times 1BEh - ($ - $$) db 0
        ; One active partition over the payload, for BIOSes that boot a stick only with one.
        db 80h, 0, 2, 0                         ; active, from cylinder 0, head 0, sector 2
        db 0DAh, 0FEh, 0FFh, 0FFh               ; raw data, to the end of what CHS can name
        dd 1, DISK_SECTORS - 1
        times 510 - ($ - $$) db 0
        dw 0AA55h

%include "host.asm"

section program start=512+program_offset
program_start:
        incbin PROGRAM
program_end:
payload_sectors equ (program_end - program_start + program_offset + 511) / 512
        times DISK_SECTORS * 512 - 512 - program_offset - (program_end - program_start) db 0

; boot.asm -- tribute's bootable disk: the loader sector, the BIOS-only host behind it and tribute.exe
; itself, byte for byte, padded to the disk's size.
;
; Assembled with -DPROGRAM='"path/tribute.exe"' and -DDISK_SECTORS=n, and -DFLOPPY for a floppy; a hard
; disk assembled with -DESP_SECTORS=m also names, in its second partition entry, an EFI System Partition
; of m sectors right after the n (the build appends that FAT volume, which holds the UEFI program).
; The floppy is an ordinary FAT12 floppy: the loader with a parameter block in sector 0, the host and
; the program in its reserved sectors, then two empty FATs and an empty root directory. The hard disk
; (or USB stick) is an ordinary partitioned disk: a master boot record whose code does not start like
; a floppy's jump, one active partition from sector 63, and that partition's first sector a boot record
; of its own; both records hold the same loader, so a BIOS that boots the partition itself loads the
; same way. The host and the program follow that partition boot record.
;
; The loader reads the host and the program to payload_segment, one sector a call (no read then
; crosses a 64 KB boundary, which floppy DMA cannot do), checks the whole of it against the checksum
; the build made (boot_checksum sets the payload's last word so that the sum comes to 0: a 16-bit sum
; of its words, rotated left by one bit before each word is added) and jumps to the host. A disk it
; cannot read, or whose sum differs, is refused with a message on the screen and COM1 and a status on
; port F4h where QEMU's exit device answers there.

bits 16
cpu 8086

payload_segment equ 4000h       ; linear 40000h: the host, then tribute.exe as it is on disk
host_code_size  equ 1000h       ; the host's code: one 4 KB page ...
host_data_size  equ 1000h       ; ... and its data on the next, so that data writes leave code alone
program_offset  equ host_code_size + host_data_size
debug_exit_port equ 0F4h
status_read_error equ 9         ; the disk's refusals, after those of tribute.exe's loader (2 to 8)
status_damaged  equ 10
%define HOST_SIGNATURE 'tribute boot host', 0

%ifdef FLOPPY
payload_lba     equ 1
%else
partition_lba   equ 63          ; the first track left free, as partitioning tools of the CHS era do
payload_lba     equ partition_lba + 1
partition_byte  equ partition_lba * 512
%endif
payload_byte    equ payload_lba * 512

; One loader sector, 512 bytes; labels are the macro's own, as two copies sit on a hard disk.
%macro LOADER 0
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 7C00h
        sti
        cld
        jmp 0:%%normal                          ; some BIOSes enter at 07C0h:0000h
%%normal:
        mov [%%drive], dl

        ; Sector numbers through the extended read when the BIOS offers it ...
        mov ah, 41h
        mov bx, 55AAh
        int 13h
        jc %%geometry
        cmp bx, 0AA55h
        jne %%geometry
        test cl, 1
        jz %%geometry
        mov byte [%%use_lba], 1
        jmp %%read
        ; ... else cylinder, head and sector by the geometry the BIOS reports (up to 256 heads).
%%geometry:
        mov ah, 08h
        mov dl, [%%drive]
        xor di, di
        mov es, di
        int 13h
        jc %%read
        and cl, 3Fh
        jz %%read
        mov [%%sectors], cl
        mov al, dh
        xor ah, ah
        inc ax
        mov [%%heads], ax

%%read:
        mov word [%%dap_segment], payload_segment
        mov word [%%dap_lba], payload_lba
%%sector:
        mov byte [%%tries], 5
%%try:
        call %%read_sector
        jnc %%done
        xor ah, ah                              ; reset the drive and try again
        mov dl, [%%drive]
        int 13h
        dec byte [%%tries]
        jnz %%try
        mov si, %%msg_read_error
        mov al, status_read_error
        jmp %%fail
%%done:
        add word [%%dap_segment], 512 / 16
        inc word [%%dap_lba]
        cmp word [%%dap_lba], payload_lba + payload_sectors
        jb %%sector

        ; The whole payload against the build's checksum: a hole or a damaged sector is refused.
        mov bx, payload_segment
        mov cx, payload_sectors
        xor dx, dx
%%sum_sector:
        mov ds, bx
        xor si, si
        push cx
        mov cx, 256
%%sum_word:
        lodsw
        rol dx, 1
        add dx, ax
        loop %%sum_word
        pop cx
        add bx, 512 / 16
        loop %%sum_sector
        xor ax, ax
        mov ds, ax
        mov si, %%msg_damaged
        mov al, status_damaged
        test dx, dx
        jnz %%fail
        mov dl, [%%drive]
        jmp payload_segment:host_start

; Reads the sector dap_lba to dap_segment:0000h; carry set on a failure, or when the extended read
; reports fewer sectors than asked (its count is set again before every try).
%%read_sector:
        mov dl, [%%drive]
        cmp byte [%%use_lba], 0
        je %%chs
        mov word [%%dap_count], 1
        mov si, %%dap
        mov ah, 42h
        int 13h
        jc %%read_end
        cmp word [%%dap_count], 1
        je %%read_end
        stc
%%read_end:
        ret
%%chs:  mov ax, [%%dap_lba]
        xor dx, dx
        div word [%%sectors]
        inc dx
        mov cl, dl                              ; sector, from 1
        xor dx, dx
        div word [%%heads]                      ; AX = cylinder, DX = head (0 to 255)
        cmp ax, 1023
        jbe %%cylinder
        stc                                     ; beyond what CHS can name
        ret
%%cylinder:
        mov ch, al
        ror ah, 1
        ror ah, 1
        or cl, ah                               ; cylinder bits 8 and 9 in CL's top bits
        mov dh, dl
        mov dl, [%%drive]
        mov es, [%%dap_segment]
        xor bx, bx
        mov ax, 0201h
        int 13h
        ret

; Prints the zero-terminated text at DS:SI on the screen and COM1, writes status AL to the exit
; port where QEMU's exit device answers there, and stops.
%%fail:
        push ax
        mov dx, [400h]                          ; COM1 as the BIOS lists it, else 0
%%char: lodsb
        test al, al
        jz %%halt
        push ax
        mov ah, 0Eh
        mov bx, 0007h
        int 10h
        pop ax
        test dx, dx
        jz %%char
        add dx, 5
        mov cx, 0FFFFh
%%wait: push ax
        in al, dx
        test al, 20h
        pop ax
        loopz %%wait
        sub dx, 5
        out dx, al
        jmp %%char
%%halt: pop ax
        ; QEMU's exit device reads 0; a port nothing answers, as F4h on a real PC, reads FFh.
        mov ah, al
        in al, debug_exit_port
        test al, al
        jnz %%stop
        mov al, ah
        out debug_exit_port, al
%%stop: hlt
        jmp %%stop

%%msg_read_error db 'Disk read error.', 13, 10, 0
%%msg_damaged db 'The boot disk is damaged: its checksum does not match.', 13, 10, 0

%%drive         db 0
%%use_lba       db 0
%%tries         db 0
%%sectors       dw 18
%%heads         dw 2

%%dap           db 10h, 0                       ; the extended read's packet: one sector
%%dap_count     dw 1
                dw 0
%%dap_segment   dw 0
%%dap_lba       dw 0, 0, 0, 0
%endmacro

%ifdef FLOPPY
; The floppy: the parameter block of an empty FAT12 volume whose reserved sectors hold the payload.
fat_sectors     equ 9
root_entries    equ 224

section boot start=0 vstart=7C00h
        jmp short floppy_start
        nop
        db 'TRIBUTE '                           ; the maker's name
        dw 512                                  ; bytes a sector
        db 1                                    ; sectors a cluster
        dw payload_lba + payload_sectors        ; reserved sectors: this one, the host, the program
        db 2                                    ; FATs
        dw root_entries
        dw DISK_SECTORS
        db 0F0h                                 ; a 1.44 MB floppy
        dw fat_sectors
        dw 18                                   ; sectors a track
        dw 2                                    ; heads
        dd 0                                    ; hidden sectors
        dd 0                                    ; the total again, when it needs 32 bits
        db 0                                    ; the drive: the first floppy
        db 0
        db 29h                                  ; the three fields below are present
        dd 20051105h                            ; volume serial number
        db 'TRIBUTE    '
        db 'FAT12   '
floppy_start:
        LOADER
        times 510 - ($ - $$) db 0
        dw 0AA55h
%else
; The hard disk: the master boot record, sector 0, with one active partition over the rest.
%macro CHS 1                                    ; LBA %1 as head, sector, cylinder in 255 x 63
  %assign chs_cylinder (%1) / (255 * 63)
  %if chs_cylinder > 1023
        db 0FEh, 0FFh, 0FFh                     ; beyond what CHS can name
  %else
        db ((%1) / 63) % 255
        db ((%1) % 63) + 1 + ((chs_cylinder >> 2) & 0C0h)
        db chs_cylinder & 0FFh
  %endif
%endmacro

section boot start=0 vstart=7C00h
        LOADER
        times 1B8h - ($ - $$) db 0
        dd 20051105h                            ; the disk's signature
        dw 0
        db 80h                                  ; active
        CHS partition_lba
        db 0DAh                                 ; raw data: no file system
        CHS DISK_SECTORS - 1
        dd partition_lba, DISK_SECTORS - partition_lba
%ifdef ESP_SECTORS
        db 0                                    ; not active: UEFI firmware boots it, BIOSes leave it
        CHS DISK_SECTORS
        db 0EFh                                 ; an EFI System Partition
        CHS DISK_SECTORS + ESP_SECTORS - 1
        dd DISK_SECTORS, ESP_SECTORS
%endif
        times 510 - ($ - $$) db 0
        dw 0AA55h

; The partition's own boot record, for BIOSes that start the active partition themselves.
section vbr start=partition_byte vstart=7C00h
        LOADER
        times 510 - ($ - $$) db 0
        dw 0AA55h
%endif

%include "host.asm"

section program follows=hostdata
program_start:
        incbin PROGRAM
program_end:
; At least one word of padding: the last word is boot_checksum's.
payload_sectors equ (program_end - program_start + program_offset + 2 + 511) / 512
        times payload_sectors * 512 - program_offset - (program_end - program_start) db 0

%ifdef FLOPPY
; Both FATs: the media byte and the end marker of the two reserved clusters, then all free.
section fat0 follows=program
        db 0F0h, 0FFh, 0FFh
        times fat_sectors * 512 - 3 db 0
section fat1 follows=fat0
        db 0F0h, 0FFh, 0FFh
        times fat_sectors * 512 - 3 db 0
section rest follows=fat1
        times (DISK_SECTORS - payload_lba - payload_sectors - 2 * fat_sectors) * 512 db 0
%else
section rest follows=program
        times (DISK_SECTORS - payload_lba - payload_sectors) * 512 db 0
%endif

#!/bin/sh
# sign_disk.sh -- the boot disk for PCs with Secure Boot on: BOOTX64.EFI signed with the release's own
# key, behind Debian's signed shim and its MokManager, with the certificate to enrol.
#
#   sign_disk.sh DISK KEY CERT BOOTX64.EFI
#
# KEY and CERT are the PEM private key and certificate of whoever makes the release (never kept in the
# repository). DISK's EFI System Partition (from sector 2048) is made again, holding:
#   /EFI/BOOT/BOOTX64.EFI   Debian's shim, signed by the maker of the firmware's usual keys
#   /EFI/BOOT/mmx64.efi     Debian's MokManager, which shim starts when the next stage is not trusted
#   /EFI/BOOT/grubx64.efi   the demo, signed with KEY (shim starts the file of that name beside it)
#   /TRIBUTE.CER            CERT in DER form, for MokManager's "Enroll key from disk"
# The legacy part of the disk (its first 2048 sectors) is left as it is. Nothing is changed unless
# every step succeeds.
set -eu
[ $# -eq 4 ] || { echo "usage: sign_disk.sh DISK KEY CERT BOOTX64.EFI" >&2; exit 2; }
disk=$1 key=$2 cert=$3 efi=$4
shim=/usr/lib/shim/shimx64.efi.signed
mokmanager=/usr/lib/shim/mmx64.efi.signed
legacy_sectors=2048
fail() { echo "sign_disk.sh: $1" >&2; exit 1; }
for f in "$disk" "$key" "$cert" "$efi"; do
    [ -f "$f" ] && [ -r "$f" ] || fail "cannot read $f"
done
for f in "$shim" "$mokmanager"; do
    [ -f "$f" ] || fail "$f is missing: install Debian's shim-signed"
done
command -v sbsign > /dev/null || fail "sbsign is missing: install Debian's sbsigntool"
size=$(wc -c < "$disk")
esp_sectors=$(( size / 512 - legacy_sectors ))
[ "$esp_sectors" -gt 0 ] || fail "$disk has no EFI System Partition"
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sbsign --key "$key" --cert "$cert" --output "$work/grubx64.efi" "$efi" > "$work/sbsign.log" 2>&1 ||
    { cat "$work/sbsign.log" >&2; fail "sbsign could not sign $efi with $key and $cert"; }
openssl x509 -in "$cert" -outform DER -out "$work/tribute.cer" 2> "$work/openssl.log" ||
    { cat "$work/openssl.log" >&2; fail "$cert is not a PEM certificate"; }
sh "$here/make_esp.sh" "$work/esp" "$esp_sectors" "$legacy_sectors" \
    "$shim" /EFI/BOOT/BOOTX64.EFI "$mokmanager" /EFI/BOOT/mmx64.efi \
    "$work/grubx64.efi" /EFI/BOOT/grubx64.efi "$work/tribute.cer" /TRIBUTE.CER
head -c $((legacy_sectors * 512)) "$disk" > "$work/disk"
cat "$work/esp" >> "$work/disk"
[ "$(wc -c < "$work/disk")" -eq "$size" ] || fail "the signed disk came out the wrong size"
cp "$work/disk" "$disk.signing"
mv "$disk.signing" "$disk"
echo "sign_disk.sh: $disk: BOOTX64.EFI signed with $cert, behind shim; enrol /TRIBUTE.CER with MokManager"

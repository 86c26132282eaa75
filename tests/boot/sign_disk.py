#!/usr/bin/env python3
"""sign_disk.py -- the Secure Boot route of the release, with throwaway keys made here.

  sign_disk.py SIGN_DISK_SH DISK BOOTX64.EFI [--boot QEMU_RUN QEMU CODE VARS SECURE_CODE SECURE_VARS]

A copy of DISK is signed by boot/sign_disk.sh with a key and certificate that openssl makes for the
test: the legacy part (the first 1 MB) must stay byte for byte, the EFI System Partition must hold
Debian's signed shim as /EFI/BOOT/BOOTX64.EFI and its MokManager as mmx64.efi, the demo as grubx64.efi
whose signature sbverify accepts with that certificate (and refuses with another), and which with its
signature taken off (sbattach --remove) is BOOTX64.EFI byte for byte, and /TRIBUTE.CER, the certificate
in DER form. Bad input is refused with status 1 and a reason, and leaves the disk as it was: a key
file that is not there, a certificate that is not one, a key that is not the certificate's.

With --boot, the signed disk is booted too (qemu_run.py in QEMU, q35): with Secure Boot off (CODE and
VARS) shim starts the demo, which Escape then stops (status 130); with Secure Boot on and the usual
keys enrolled (SECURE_CODE and SECURE_VARS, e.g. OVMF's .ms variables), shim, trusted by the firmware,
refuses the demo signed with a key nobody enrolled: "Verification failed: (0x1A) Security Violation",
before MokManager offers to enrol it.
"""
import os
import shutil
import subprocess
import sys
import tempfile

shim = "/usr/lib/shim/shimx64.efi.signed"
mokmanager = "/usr/lib/shim/mmx64.efi.signed"
legacy_bytes = 2048 * 512


def run(*command, check=True):
    return subprocess.run(command, capture_output=True, text=True, check=check)


def esp_file(disk, path, out):
    env = dict(os.environ, MTOOLSRC="/dev/null", MTOOLS_SKIP_CHECK="1")
    r = subprocess.run(["mcopy", "-n", "-i", f"{disk}@@{legacy_bytes}", f"::{path}", out], capture_output=True,
                       text=True, env=env)
    return r.returncode == 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_key(work, name):
    key, cert = os.path.join(work, f"{name}.key"), os.path.join(work, f"{name}.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
        "-subj", f"/CN=tribute throwaway {name}/")
    return key, cert


def boot_signed(copy, qemu_run, qemu, code, variables, secure_code, secure_variables, faults):
    # The firmware's start with Secure Boot and SMM took over 120 s on a busy machine.
    common = [sys.executable, qemu_run, "--qemu", qemu, "--disk", copy, "--timeout", "240"]
    runs = [("Secure Boot off", ["--firmware", code, "--firmware-vars", variables, "--status", "130",
                                 "--line", r"Stopped by Escape or Ctrl\+C\.", "--key", "esc", "--key-at", "0",
                                 "--", "-machine", "q35"]),
            ("Secure Boot on", ["--firmware", secure_code, "--firmware-vars", secure_variables, "--status", "0",
                                "--no-end", "--stop-at-line",
                                "--line", r".*Verification failed: \(0x1A\) Security Violation.*",
                                "--", "-machine", "q35,smm=on", "-global", "driver=cfi.pflash01,property=secure,value=on"])]
    for name, arguments in runs:
        r = subprocess.run(common + arguments, capture_output=True, text=True)
        print(f"--- {name}:\n{r.stdout[-3000:]}")
        if r.returncode != 0:
            faults.append(f"the signed disk with {name}: {r.stdout.strip().splitlines()[-1:]}")


def main():
    sign, disk, efi = sys.argv[1:4]
    boot = sys.argv[5:11] if len(sys.argv) == 11 and sys.argv[4] == "--boot" else None
    faults = []
    work = tempfile.mkdtemp(prefix="tribute-sign-")
    try:
        key, cert = make_key(work, "release")
        other_key, other_cert = make_key(work, "other")
        copy = os.path.join(work, "tribute.img")
        shutil.copyfile(disk, copy)
        original = read(copy)

        # Bad input: refused, the disk untouched.
        not_a_cert = os.path.join(work, "not-a-cert.pem")
        with open(not_a_cert, "w") as f:
            f.write("not a certificate\n")
        for name, k, c in [("a key file that is not there", os.path.join(work, "absent.key"), cert),
                           ("a certificate that is not one", key, not_a_cert),
                           ("a key that is not the certificate's", other_key, cert)]:
            r = run("sh", sign, copy, k, c, efi, check=False)
            if r.returncode != 1 or "sign_disk.sh:" not in r.stderr:
                faults.append(f"{name}: status {r.returncode}, {r.stderr.strip()!r}, not 1 with a reason")
            if read(copy) != original:
                faults.append(f"{name}: the disk was changed")
                shutil.copyfile(disk, copy)

        r = run("sh", sign, copy, key, cert, efi, check=False)
        if r.returncode != 0:
            faults.append(f"signing failed ({r.returncode}): {r.stderr.strip()}")
        else:
            signed = read(copy)
            if len(signed) != len(original) or signed[:legacy_bytes] != original[:legacy_bytes]:
                faults.append("the legacy part of the disk changed, or the disk's size")
            files = {}
            for path in ["/EFI/BOOT/BOOTX64.EFI", "/EFI/BOOT/mmx64.efi", "/EFI/BOOT/grubx64.efi", "/TRIBUTE.CER"]:
                out = os.path.join(work, os.path.basename(path))
                if esp_file(copy, path, out):
                    files[path] = out
                else:
                    faults.append(f"the EFI System Partition lacks {path}")
            if "/EFI/BOOT/BOOTX64.EFI" in files and read(files["/EFI/BOOT/BOOTX64.EFI"]) != read(shim):
                faults.append("/EFI/BOOT/BOOTX64.EFI is not Debian's signed shim")
            if "/EFI/BOOT/mmx64.efi" in files and read(files["/EFI/BOOT/mmx64.efi"]) != read(mokmanager):
                faults.append("/EFI/BOOT/mmx64.efi is not Debian's signed MokManager")
            demo = files.get("/EFI/BOOT/grubx64.efi")
            if demo:
                if run("sbverify", "--cert", cert, demo, check=False).returncode != 0:
                    faults.append("sbverify refuses grubx64.efi with the release's certificate")
                if run("sbverify", "--cert", other_cert, demo, check=False).returncode == 0:
                    faults.append("sbverify accepts grubx64.efi with another certificate")
                bare = os.path.join(work, "bare.efi")
                shutil.copyfile(demo, bare)
                run("sbattach", "--remove", bare)
                if read(bare) != read(efi):
                    faults.append("grubx64.efi without its signature is not BOOTX64.EFI")
            if boot:
                boot_signed(copy, *boot, faults)
            if "/TRIBUTE.CER" in files:
                der = os.path.join(work, "expected.cer")
                run("openssl", "x509", "-in", cert, "-outform", "DER", "-out", der)
                if read(files["/TRIBUTE.CER"]) != read(der):
                    faults.append("/TRIBUTE.CER is not the certificate in DER form")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for fault in faults:
        print(f"FAIL: {fault}")
    if not faults:
        print("signed: shim, MokManager, the demo signed with the throwaway key, the certificate to enrol")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

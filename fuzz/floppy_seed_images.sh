#!/usr/bin/env bash
# Makes small FAT floppies in the current directory for the seeds of the
# floppy archive readers: a 160K and a 360K disk, each with a label, files,
# a nested directory and a deleted file.  Sourced by seed_imagedisk.sh and
# seed_teledisk.sh.
export MTOOLS_SKIP_CHECK=1
printf 'hello\n' >hello
printf '..Disk 042$x\r\n' >ident
head -c 3000 /dev/zero | tr '\0' x >big
for size in 160 360; do
    mkfs.fat -C f$size.img $size >/dev/null
    mlabel -i f$size.img ::'DISK 042'
    mcopy -i f$size.img ident ::IDENT.SYS
    mcopy -i f$size.img hello ::HELLO.TXT
    mcopy -i f$size.img big '::a long file name.text'
    mcopy -i f$size.img hello ::GONE.TXT && mdel -i f$size.img ::GONE.TXT
    mmd -i f$size.img ::SUB ::SUB/DEEP
    mcopy -i f$size.img big ::SUB/DEEP/BIG.BIN
done

# Sourced by the hard-disk seed scripts in $work: raw.img, a raw disk of
# 256 KiB with one FAT12 partition from sector 64 holding a few files.
truncate -s 256K raw.img
printf 'label: dos\nstart=64, type=1\n' | sfdisk -q raw.img
mkfs.fat --offset 64 -F 12 raw.img 192 >/dev/null 2>&1
printf 'Disk 042$\r\n' >ident
mcopy -i raw.img@@32768 ident ::IDENT.SYS
mmd -i raw.img@@32768 ::SUB
mcopy -i raw.img@@32768 ident ::SUB/FILE.TXT

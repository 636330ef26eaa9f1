# Sourced by the CD seed scripts in $work: a small CD image cd.iso, and the
# tool that wraps it as other kinds of CD image in ./cd_tool.
c++ -std=c++20 -O2 -I"$here/../tests/support" -o cd_tool "$here/cd_image_tool.cpp" "$here/../tests/support/cd_sectors.cpp"
mkdir -p tree/SUB
printf 'Disk 042$\r\n' >tree/IDENT.SYS
printf 'hello\n' >tree/HELLO.TXT
printf 'in\n' >tree/SUB/INNER.TXT
genisoimage -quiet -no-pad -V "DISK 042" -o cd.iso tree

# Writes realistic catalogue lines, unsorted and without line ends:
#   awk -v lines=N -v kind=master|free -f make_lists.awk
# Master lines: 8.3 names drawn from a small vocabulary, each mostly with
# one size (the same file recurs on several disks), disk numbers 000-999
# and directory paths.
BEGIN {
    srand(1985);
    split("README COMMAND AUTOEXEC CONFIG TURBO WS WSMSGS DBASE LOTUS MASM LINK " \
          "EXE2BIN DEBUG EDLIN FORMAT CHKDSK DISKCOPY PRINT MODE SORT FIND MORE " \
          "BASICA GWBASIC PKZIP PKUNZIP ARC LHARC TEST DEMO INSTALL SETUP MAIN UTIL " \
          "LETTER REPORT BUDGET NOTES CHAPTER DRAFT INVOICE GAME SCORE PIC FONT", words, " ");
    nwords = length(words);
    split("com exe bat sys txt doc dat bas c h asm obj lib pas zip arc", exts, " ");
    nexts = length(exts);
    split("util dos games work letters src src\\lib tools\\tp docs old\\backup", dirs, " ");
    ndirs = length(dirs);
    if (kind == "free") {
        for (i = 0; i < lines; i++)
            printf "%5dK %03d %s\n", int(rand() * 360), i % 1000, (rand() < 0.5 ? "" : "DISK" i % 1000);
        exit;
    }
    for (i = 0; i < lines; i++) {
        w = words[1 + int(rand() * nwords)];
        if (rand() < 0.7) w = substr(w, 1, 6) int(rand() * 100);
        name = toupper(substr(w, 1, 8)) "." exts[1 + int(rand() * nexts)];
        # The same file recurs on several disks: a name keeps its size,
        # but now and then another version of it turns up.
        if (!(name in sizes) || rand() < 0.3) sizes[name] = int(rand() * rand() * 360000);
        size = sizes[name];
        path = rand() < 0.3 ? "" : dirs[1 + int(rand() * ndirs)];
        printf "%-12s %7d %03d/%s\n", name, size, int(rand() * 1000), path;
    }
}

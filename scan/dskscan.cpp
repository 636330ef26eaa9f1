// DSKSCAN: catalogues the disk in a drive into both lists.
#include "console.h"

using namespace dsk;

int main() {
    banner({"DSKSCAN  Ver 1.7  10/10/85",
            "Part of the disk catalogue: DSKSCAN, DSKLIST, DSKDROP, DSKHOLE.",
            "Cataloguing is not available in this build yet."});
    return 0;
}

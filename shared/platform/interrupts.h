// Ctrl-C in a run that must first put away what it holds (DSKSCAN's
// --all): from catch_interrupts() on, SIGINT only sets a flag, which the
// program looks at where it can stop; end_as_interrupted() then ends it as
// the interrupt itself would have.  Elsewhere Ctrl-C keeps the system's
// default: the program ends at once.
#pragma once

namespace dsk {

// A program started with SIGINT ignored (a background job of a script)
// keeps it ignored.
void catch_interrupts();
bool interrupted();
// Writes out standard output and ends the program by SIGINT, with the
// system's default action, so that its caller sees an interrupt.
[[noreturn]] void end_as_interrupted();

// Reads standard input without a buffer of the program's own, so that a
// reply that waits there is seen by wait_for_input.  Called before the
// first read.
void read_input_unbuffered();
// Waits until standard input has something to read (a reply, or its end);
// false when an interrupt came first.
bool wait_for_input();

}  // namespace dsk

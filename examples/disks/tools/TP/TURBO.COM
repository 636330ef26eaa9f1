Compiler stand-in.

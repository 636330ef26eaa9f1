This stands for the command interpreter of a boot disk.

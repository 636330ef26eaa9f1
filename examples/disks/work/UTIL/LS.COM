A small list utility.

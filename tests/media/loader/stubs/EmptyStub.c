/* A shared library that exports none of the entries its file name promises. */
int x;

/* Gives main.c the address of this unit's dup, which static hides from it. */
static int dup = 2;
void *other_dup(void) { return &dup; }

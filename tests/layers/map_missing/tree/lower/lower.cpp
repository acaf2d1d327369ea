// Returns the constant 1 and calls nothing else.
int Lower() { return 1; }

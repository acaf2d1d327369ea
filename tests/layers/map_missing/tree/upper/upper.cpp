// Returns the constant 2, without calling Lower.
int Upper() { return 2; }

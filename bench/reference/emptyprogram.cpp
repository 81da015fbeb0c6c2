// The start-up benchmark's reference: a program of the unit that does nothing, linked
// with the same libraries as vantor (their static registrations run before main).
int main() { return 0; }

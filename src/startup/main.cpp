// Entry point of the saver run-time.
int main() { return 0; }

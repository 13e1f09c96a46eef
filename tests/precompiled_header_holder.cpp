// Placeholder program: the test programs reuse the precompiled header built for it.
int main() { return 0; }

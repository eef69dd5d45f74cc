// rellset: the full-screen editor of the door's configuration record.
int main() { return 0; }

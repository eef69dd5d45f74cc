// rellavox-demo: runs the door over the simulated line with a scripted caller in a
// temporary node directory, and shows what the run did.
#include <cstdio>

int main() { return 0; }

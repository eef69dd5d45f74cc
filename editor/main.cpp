// rellset: the full-screen editor of the door's configuration record.
#include "editor/editor.h"
int main() {
  return 0;
}

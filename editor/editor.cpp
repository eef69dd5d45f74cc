// The configuration editor's Editor object (its routines live in the files beside it).
#include "editor/editor.h"

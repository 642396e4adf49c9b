#include "egbb/egbb.h"

const char* const bitbase_default_path = "c:/egbb/";
bool bitbases_loaded = false;

bool bitbases_load(const char*, int) { return false; }

#include "search/tt.h"

void tt_setup() {}

void tt_allocate() {}

void tt_release() {}

void tt_wipe() {}

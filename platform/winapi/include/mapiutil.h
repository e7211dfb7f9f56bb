#pragma once
// Helpers of the messaging store's answers.

#include "mapix.h"

// Frees a row set of QueryRows: each row's values, then the set.
void FreeProws(LPSRowSet lpRows);

// How the program's heap gives memory back to the system.
#pragma once

namespace tessarine::platform {

// Makes every large block (from a megabyte up: a page being written, a search's columns, a
// table's rows read for an index) a mapping of its own, returned to the system when it is freed.
// Left to itself the allocator raises that limit after the first large block is freed, and later
// large blocks then stay in its arenas, resident and unused, long after the page or the search
// that needed them is done. Call it first thing in main, before any thread starts.
void return_large_blocks_when_freed();

}  // namespace tessarine::platform

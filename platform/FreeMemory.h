#pragma once

// Gives the pages of freed heap memory back to the system. A large read
// leaves its scratch memory freed between the blocks it keeps; the
// allocator holds those pages resident until told otherwise.
void ReturnFreeMemory();

// Counting the heap allocations of a stretch of code in the allocation test binary, whose global
// allocator (replaced in frame_allocations_test.cpp) counts while counting is on.
#pragma once

namespace tall::alloc_test {

// Starts counting from zero.
void beginCounting();
// Stops counting and returns the allocations made since beginCounting().
long endCounting();

}  // namespace tall::alloc_test

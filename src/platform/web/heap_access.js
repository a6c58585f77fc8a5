// The page reads the program's memory through these (the views change when memory grows).
Module['vabrixHeapU8'] = function() { return HEAPU8; };
Module['vabrixHeap16'] = function() { return HEAP16; };

// The groups of benchmarks, each registered by main in this order. A new
// group is a file with its register_… function, declared here, listed in
// CMakeLists.txt and called from main.
#pragma once

namespace tarvo::bench {

void register_search();  // product search per keystroke, similar names

}  // namespace tarvo::bench

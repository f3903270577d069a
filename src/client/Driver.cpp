#include "client/Driver.h"

#include <cstdio>

namespace client {
int runDriver(int, char**) {
    std::puts("schoolbus: headless driver");
    return 0;
}
}  // namespace client

/*
 * Declares the call that runs the driver from command-line arguments.
 */
#pragma once

namespace client {
int runDriver(int argc, char** argv);
}

/*
 * Hands the command line to runDriver and exits with its result.
 */
#include "client/driver/Driver.h"

int main(int argc, char** argv) { return client::runDriver(argc, argv); }

/*
 * Passes the command line to run_demo; returning from it gives exit code 0.
 */
#include "demo/demo.h"

int main(int argc, char** argv) { run_demo(argc, argv); }

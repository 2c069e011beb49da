/*
 * Passes the command line to bin_main, whose result becomes the exit code.
 */
#include "app/entry.h"

int main(int argc, char** argv) {
  return tansel::app::bin_main(argc, argv);
}

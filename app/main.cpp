// Program entry of KVPRO.
#include "app/program.h"

int main(int argc, char** argv) {
  return kv::RunProgram(argc, argv);
}

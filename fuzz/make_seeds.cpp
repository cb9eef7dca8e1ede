// kv_fuzz_seeds OUT_DIR: the seed corpora of the fuzz targets (see seeds.h).
#include <cstdio>

#include "fuzz/seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_fuzz_seeds OUT_DIR\n");
    return 64;
  }
  kvfuzz::WriteSeeds(argv[1], KV_SOURCE_DIR);
  return 0;
}

// The application's entry point. For now it only reports its version.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::printf("Tarvolin %s\n", TARVOLIN_VERSION);
  return 0;
}

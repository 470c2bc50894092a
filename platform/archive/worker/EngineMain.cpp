// tarvolin-engine: the worker process that carries out one archive run for the application. It is
// started by the application with its end of a socket pair as descriptor 3 and is not meant to be
// run by hand.
#include <cstdio>
#include <cstring>

#include "platform/archive/worker/WorkerServer.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
    std::fprintf(stderr, "tarvolin-engine is started by tarvolin; it is not run by hand.\n");
    return 2;
  }
  tarvolin::platform::archive::worker::ServeWorker(3);
}

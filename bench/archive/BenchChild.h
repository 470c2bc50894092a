// The measured side of the archive benchmark: one pack, unpack or listing run of ours in its own
// process, started by the benchmark driver, which times it and reads its peak memory. Phase times
// are printed on standard output as "name=seconds".
#pragma once

namespace tarvolin::bench {

/// argv: engine|bridge, then pack EXT TREE OUT | unpack ARCHIVE DEST | list ARCHIVE. Returns the exit code.
int RunChild(int argc, char** argv);

}  // namespace tarvolin::bench

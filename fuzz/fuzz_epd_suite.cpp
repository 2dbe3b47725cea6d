// EPD suite files through the suite runner, with searches of two plies: every
// line must be handled (searched, or reported and counted) and the run must
// end with status 0, writing its report and "notfound.epd" in a scratch folder.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/stats.h"
#include "driver/epd_suite.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 16384) return 0;
  static bool moved = false;
  if (!moved) {
    // notfound.epd is written in the working directory.
    if (chdir(ScratchDir().c_str()) != 0) FuzzFailure("cannot enter the scratch directory", ScratchDir());
    moved = true;
  }
  WriteBytes("suite.epd", data, size);
  int status = AnalyseEpd("suite.epd", "report.txt", 1, 3, "fuzz");
  DropOutput();
  if (status != 0) FuzzFailure("suite run failed on a readable file", std::to_string(status));
  if (stats.bm_found > stats.positions) FuzzFailure("more found than positions", "");
  return 0;
}

// Training records through their reader: a record that reads must write back
// to a record that reads to the same position, score, result and side.
#include <cstdint>
#include <cstring>

#include "eval/net_record.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + netdata::RECORD_BYTES <= size; at += netdata::RECORD_BYTES) {
    netdata::Sample s, again;
    if (!netdata::Unpack(data + at, &s)) continue;
    uint8_t record[netdata::RECORD_BYTES];
    netdata::Pack(s, record);
    if (!netdata::Unpack(record, &again)) FuzzFailure("a record read back is refused", "");
    bool same = again.n_men == s.n_men && again.score == s.score && again.result == s.result &&
                again.wtm == s.wtm && again.ply == s.ply;
    for (int i = 0; same && i < s.n_men; i++)
      same = again.men[i].square == s.men[i].square && again.men[i].colour == s.men[i].colour &&
             again.men[i].kind == s.men[i].kind;
    if (!same) FuzzFailure("a record reads back otherwise", "");
  }
  return 0;
}
